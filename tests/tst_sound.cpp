// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

// Sound, on a sound server this test starts for itself with one null sink,
// whose monitor it records (PulseAudio where it is installed, else PipeWire
// with its PulseAudio service, as a desktop of each release has it): the boot clip and a viewer clip reach
// the sink at half volume (-6 dB of the clip's own level), one at a time,
// and nothing is heard once the viewer has closed.  Without a sound server
// the clips still play, and they go on, silent, when it hangs or dies
// under them; once it answers again, with a sink to take its sound, the clip
// that plays is heard again by itself, and so it is after the program
// itself was stopped for 20 s.

#include "media/gstengine.h"
#include "platform/mediaplayer.h"
#include "platform/timer.h"
#include "shell/loading.h"
#include "support.h"
#include "viewer/video.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

constexpr int Rate = 22050;   // the clips' own rate; the recording is made at it, mono

QString demoClip(const char *name) { return QStringLiteral(SYREL_CLIP_DIR "/") + QLatin1String(name); }

std::vector<qint16> samples(const QByteArray &raw)
{
    std::vector<qint16> out(size_t(raw.size()) / 2);
    if (!out.empty())
        std::memcpy(out.data(), raw.constData(), out.size() * 2);
    return out;
}

// The clip's sound track, as the recording is made.
std::vector<qint16> soundOf(const QString &clip)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-i", clip, "-f", "s16le", "-ac", "1", "-ar",
                                       QString::number(Rate), "-"});
    p.waitForFinished(30000);
    return samples(p.readAllStandardOutput());
}

double rms(const std::vector<qint16> &s, size_t from, size_t count)
{
    double sum = 0;
    for (size_t i = from; i < from + count && i < s.size(); ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(count));
}

// Where sound starts after 'from': the first sample that is not silence.
size_t onset(const std::vector<qint16> &s, size_t from = 0)
{
    for (size_t i = from; i < s.size(); ++i)
        if (std::abs(s[i]) > 40)
            return i;
    return s.size();
}

int threadCount() { return int(procFigure(QStringLiteral("self"), "Threads:")); }

}   // namespace

class TestSound : public QObject {
    Q_OBJECT
    std::unique_ptr<TestWorld> world;
    QTemporaryDir m_run;
    QProcess m_server;             // what speaks the PulseAudio protocol
    QProcess m_graph, m_session;   // PipeWire's graph and its session manager
    bool m_pipeWire = false;
    QString m_socket;
    int m_dumps = 0;

    QString serverString() const { return QStringLiteral("unix:") + m_socket; }

    bool serverAnswers()
    {
        QProcess info;
        info.start(QStringLiteral("pactl"), {"-s", serverString(), "info"});
        return info.waitForFinished(3000) && info.exitCode() == 0;
    }

    // Records the null sink's monitor while 'during' runs, and for tailMs
    // after; 'during' is given the samples recorded so far.
    using SoFar = std::function<std::vector<qint16>()>;
    std::vector<qint16> record(const std::function<void(const SoFar &)> &during, int tailMs)
    {
        QProcess rec;
        QByteArray raw;
        rec.start(QStringLiteral("parec"),
                  {"-s", serverString(), "-d", "syrel_null.monitor", "--format=s16le", "--channels=1",
                   "--rate=" + QString::number(Rate), "--raw", "--latency-msec=20"});
        if (!rec.waitForStarted(3000))
            return {};
        // Recording for real before anything plays.
        if (!QTest::qWaitFor([&] { return rec.bytesAvailable() >= Rate / 5 * 2; }, 10000))
            return {};
        rec.readAllStandardOutput();
        connect(&rec, &QProcess::readyReadStandardOutput, this, [&] { raw += rec.readAllStandardOutput(); });
        during([&] {
            raw += rec.readAllStandardOutput();
            return samples(raw);
        });
        QTest::qWait(tailMs);
        raw += rec.readAllStandardOutput();
        rec.disconnect(this);
        rec.terminate();
        rec.waitForFinished(3000);
        if (const QByteArray dump = qgetenv("SYREL_SOUND_DUMP"); !dump.isEmpty()) {
            QFile f(QString::fromLocal8Bit(dump) + QString::number(++m_dumps) + QStringLiteral(".raw"));
            if (f.open(QIODevice::WriteOnly))
                f.write(raw);
        }
        return samples(raw);
    }

    // What a mixer lists of the streams playing now (pactl's listing).
    QString streams()
    {
        QProcess list;
        list.start(QStringLiteral("pactl"), {"-s", serverString(), "list", "sink-inputs"});
        list.waitForFinished(5000);
        return QString::fromUtf8(list.readAllStandardOutput());
    }
    // The stream is named for the program, its icon, the clip and a film's role.
    void namedInTheMixer(const QString &clip)
    {
        const QString listed = streams();
        for (const QString &line : {QStringLiteral("application.name = \"Syrel\""),
                                    QStringLiteral("application.id = \"" SYREL_TEST_APP_ID "\""),
                                    QStringLiteral("application.icon_name = \"" SYREL_TEST_APP_ID "\""),
                                    QStringLiteral("media.role = \"video\""), "media.name = \"" + clip + "\""})
            QVERIFY2(listed.contains(line), qPrintable(line + QStringLiteral(" not in:\n") + listed));
    }

    static double decibels(double level, double reference) { return 20 * std::log10(level / reference); }

private slots:
    // Until a sound is heard and 'seconds' of it after, or a generous limit.
    static bool soundFor(const SoFar &soFar, double seconds)
    {
        return QTest::qWaitFor(
            [&] {
                const std::vector<qint16> s = soFar();
                const size_t start = onset(s);
                return start < s.size() && double(s.size() - start) >= seconds * Rate;
            },
            30000);
    }

    bool pactl(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral("pactl"), QStringList{"-s", serverString()} + args);
        return p.waitForFinished(5000) && p.exitCode() == 0;
    }

    bool hasNullSink()
    {
        QProcess p;
        p.start(QStringLiteral("pactl"), {"-s", serverString(), "list", "short", "sinks"});
        return p.waitForFinished(5000) && p.readAllStandardOutput().contains("syrel_null");
    }

    // Without a sink at first, as PipeWire's PulseAudio service is until its
    // session manager is up: it answers, but holds every new stream.
    bool startServer(bool withSink = true)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *var : {"HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH"})
            env.insert(QString::fromLatin1(var), m_run.path());
        for (QProcess *p : {&m_server, &m_graph, &m_session}) {
            p->setProcessEnvironment(env);
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        }
        const auto answers = [this] { return serverAnswers(); };
        if (!m_pipeWire) {
            m_server.start(QStringLiteral("pulseaudio"),
                           {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--log-level=error",
                            "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + m_socket});
            return m_server.waitForStarted(5000) && QTest::qWaitFor(answers, 10000) && (!withSink || addSink());
        }
        // The graph, then its PulseAudio service once its sockets are
        // there, as a session's socket units have them first.
        m_graph.start(QStringLiteral("pipewire"), {});
        const auto listening = [this] {
            return QFileInfo::exists(m_run.filePath(QStringLiteral("pipewire-0"))) &&
                   QFileInfo::exists(m_run.filePath(QStringLiteral("pipewire-0-manager")));
        };
        if (!step(m_graph.waitForStarted(5000) && QTest::qWaitFor(listening, 10000), "the graph"))
            return false;
        m_server.start(QStringLiteral("pipewire-pulse"), {});
        return step(m_server.waitForStarted(5000) && QTest::qWaitFor(answers, 10000), "answering") &&
               (!withSink || addSink());
    }
    static bool step(bool done, const char *what)
    {
        if (!done)
            qWarning("the sound server: %s failed", what);
        return done;
    }
    // The null sink, made the default, as a user's pactl would (on PipeWire
    // once its session manager runs). Asked until it is there: a server
    // just started may not take it at once.
    bool addSink()
    {
        if (m_pipeWire) {
            m_session.start(QStringLiteral("wireplumber"), {});
            if (!step(m_session.waitForStarted(5000), "the session manager"))
                return false;
        }
        const auto loaded = [this] {
            return hasNullSink() ||
                   (pactl({"load-module", "module-null-sink", "sink_name=syrel_null"}) && hasNullSink());
        };
        const auto chosen = [this] { return pactl({"set-default-sink", "syrel_null"}); };
        return step(QTest::qWaitFor(loaded, 10000), "the null sink") &&
               step(QTest::qWaitFor(chosen, 10000), "the default sink");
    }
    void stopServer(bool kill)
    {
        for (QProcess *p : {&m_server, &m_session, &m_graph}) {
            kill ? p->kill() : p->terminate();
            p->waitForFinished(5000);
        }
        // A killed PipeWire leaves its sockets: the next one is not
        // listening until it has made them anew.
        for (const char *socket : {"pipewire-0", "pipewire-0-manager"})
            QFile::remove(m_run.filePath(QLatin1String(socket)));
    }

    void initTestCase()
    {
        const auto has = [](const char *p) { return !QStandardPaths::findExecutable(QLatin1String(p)).isEmpty(); };
        m_pipeWire = !has("pulseaudio") && has("pipewire-pulse") && has("wireplumber");
        if ((!has("pulseaudio") && !m_pipeWire) || !has("parec"))
            QFAIL("pulseaudio, or pipewire-pulse and wireplumber, and pulseaudio-utils are needed (tools/dev.sh "
                  "installs them)");
        QCoreApplication::setApplicationName(QStringLiteral("Syrel"));
        QGuiApplication::setDesktopFileName(QStringLiteral(SYREL_TEST_APP_ID));
        m_socket = m_run.filePath(QStringLiteral("native"));   // PipeWire's too, in PULSE_RUNTIME_PATH
        QVERIFY(startServer());
        qputenv("PULSE_SERVER", serverString().toLocal8Bit());
    }
    void cleanupTestCase()
    {
        // Every engine thread is done and joined before the process ends.
        QVERIFY(media::finish(std::chrono::seconds(10)));
        qunsetenv("PULSE_SERVER");
        stopServer(false);
    }
    void init()
    {
        world = std::make_unique<TestWorld>();
        setMediaEngineFactory(nullptr);
        setClipFolder(QStringLiteral(SYREL_CLIP_DIR));
    }
    void cleanup() { world.reset(); }

    void bootClipAtHalfVolume()
    {
        const std::vector<qint16> clip = soundOf(demoClip("Boot.avi"));
        QVERIFY(clip.size() > Rate * 4);
        const std::vector<qint16> heard = record(
            [this](const SoFar &soFar) {
                Forms::show<Loading>();
                soundFor(soFar, 3.25);
                namedInTheMixer(QStringLiteral("Boot.avi"));
                Forms::unload<Loading>();
            },
            500);
        const size_t start = onset(heard);
        QVERIFY2(start + Rate * 3 < heard.size(), "the boot clip was not heard");
        // Three seconds from the first sound on, against the clip's first three.
        const double db = decibels(rms(heard, start, Rate * 3), rms(clip, onset(clip), Rate * 3));
        QVERIFY2(std::abs(db + 6.0) <= 1.0, qPrintable(QStringLiteral("%1 dB").arg(db)));
    }

    void viewerClipAtHalfVolumeAndSilentAfter()
    {
        // Syrel.avi's sound repeats every 2 s: any 4 s of it have the same level.
        const std::vector<qint16> clip = soundOf(demoClip("Syrel.avi"));
        QVERIFY(clip.size() >= Rate * 8);
        size_t closedAt = 0;
        const std::vector<qint16> heard = record(
            [&](const SoFar &soFar) {
                Forms::show<Video>();
                soundFor(soFar, 4.75);
                namedInTheMixer(QStringLiteral("Syrel.avi"));
                closedAt = soFar().size();
                Forms::unload<Video>();
            },
            1500);
        const size_t start = onset(heard);
        QVERIFY2(start + Rate * 9 / 2 < closedAt, "the viewer clip was not heard");
        const double db = decibels(rms(heard, start + Rate / 4, Rate * 4), rms(clip, 0, Rate * 4));
        QVERIFY2(std::abs(db + 6.0) <= 1.0, qPrintable(QStringLiteral("%1 dB").arg(db)));
        // From half a second after the close on, nothing.
        const size_t quietFrom = closedAt + Rate / 2;
        QVERIFY(quietFrom + Rate / 2 < heard.size());
        QVERIFY2(onset(heard, quietFrom) == heard.size(), "sound after the viewer closed");
    }

    // The sound server hangs under a playing clip, then dies: the clip goes
    // on, silent, pictures moving, and clips switched meanwhile play with
    // no thread left behind; once the server answers again, the clip is
    // heard again within seconds, with no switch.
    void soundServerMayComeAndGo()
    {
        WindowsMediaPlayer p(nullptr, QStringLiteral("WindowsMediaPlayer1"));
        p.playCount = 999;
        int frames = 0;
        connect(&p, &WindowsMediaPlayer::frameShown, this, [&] { ++frames; });
        const auto moving = [&] {
            const int before = frames;
            return QTest::qWaitFor([&] { return frames >= before + 25; }, 20000);
        };
        const auto heard = [&](const char *clip) {
            bool on = false;
            record([&](const SoFar &soFar) { p.setURL(demoClip(clip)), on = soundFor(soFar, 1.0); }, 0);
            return on;
        };
        QVERIFY(heard("Syrel.avi"));
        // A second of sound within 15 s, the clip left as it is.
        const auto heardAgain = [&] {
            bool on = false;
            record(
                [&](const SoFar &soFar) {
                    on = QTest::qWaitFor(
                        [&] {
                            const std::vector<qint16> s = soFar();
                            const size_t start = onset(s);
                            return start < s.size() && s.size() - start >= size_t(Rate);
                        },
                        15000);
                },
                0);
            return on;
        };

        // The program itself stopped for 20 s (SIGSTOP, as a debugger or a
        // suspend would), then on again: its sound goes on too.
        {
            const QByteArray script = "sleep 0.5; kill -STOP " + QByteArray::number(getpid()) +
                                      "; sleep 20; kill -CONT " + QByteArray::number(getpid());
            QElapsedTimer away;
            away.start();
            const pid_t stopper = spawn({"sh", "-c", script});
            QVERIFY(stopper);
            while (away.elapsed() < 20500)
                QTest::qWait(200);
            waitpid(stopper, nullptr, 0);
            QVERIFY2(moving(), "the pictures stopped after the program was stopped");
            QVERIFY2(heardAgain(), "no sound after the program was stopped for 20 s");
        }

        // A loss and its return are in the media log, once asked for: the
        // stalled server's at least. The killed one's is judged by the
        // pictures and the sound that follow.
        QLoggingCategory::setFilterRules(QStringLiteral("syrel.media=true"));
        const auto quiet = qScopeGuard([] { QLoggingCategory::setFilterRules({}); });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the sound server is lost; .*avi goes on silent"));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("the sound server is back; .*avi is heard again"));
        ::kill(pid_t(m_server.processId()), SIGSTOP);
        const auto resume = qScopeGuard([this] { ::kill(pid_t(m_server.processId()), SIGCONT); });
        QTest::qWait(5000);   // long enough for the sound to back up
        QVERIFY2(moving(), "the pictures stopped with the sound server");
        QCOMPARE(p.status(), QStringLiteral("Lecture"));
        const int threads = threadCount();
        const char *clips[] = {"Map-Vide-Tour.avi", "Map-3-Position.avi", "Map-Blanc-Tour.avi", "5eme.avi"};
        for (int i = 0; i < 8; ++i) {
            p.setURL(demoClip(clips[i % 4]));
            QVERIFY2(moving(), clips[i % 4]);
        }
        QVERIFY2(threadCount() <= threads + 8, qPrintable(QStringLiteral("%1 -> %2").arg(threads).arg(threadCount())));
        ::kill(pid_t(m_server.processId()), SIGCONT);
        QVERIFY2(heardAgain(), "no sound once the server answered again");

        stopServer(true);
        QVERIFY2(moving(), "the pictures stopped when the sound server died");
        QCOMPARE(p.status(), QStringLiteral("Lecture"));
        // Back with no sink at first: the clip stays silent and goes on,
        // then is heard once there is one.
        QVERIFY(startServer(false));
        QTest::qWait(5000);   // the silent clip asks the server every 2 s
        QVERIFY2(moving(), "the pictures stopped with a server that had no sink");
        QCOMPARE(p.status(), QStringLiteral("Lecture"));
        QVERIFY(addSink());
        QVERIFY2(heardAgain(), "no sound once the server was back");
        QVERIFY2(heard("Syrel.avi"), "no sound from the next clip");
    }

    // A sound server that is not there: the clip plays all the same.
    void noSoundServer()
    {
        qputenv("PULSE_SERVER", "unix:/nonexistent/native");
        WindowsMediaPlayer p(nullptr, QStringLiteral("WindowsMediaPlayer1"));
        p.setURL(demoClip("Map-Blanc-Vide.avi"));
        const bool played = QTest::qWaitFor(
            [&] { return p.status() == QStringLiteral("Lecture") && !p.currentFrame().isNull(); }, 20000);
        qputenv("PULSE_SERVER", serverString().toLocal8Bit());
        QVERIFY(played);
    }
};

QTEST_MAIN(TestSound)
#include "tst_sound.moc"
