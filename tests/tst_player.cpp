// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

// The media player control: repetitions counted here, status texts, clips
// looked up beside the program, and the real GStreamer engine: statuses
// over repetitions, pause, files it cannot play, named pipes, a worker
// stuck opening a clip, and the colours it delivers.

#include "platform/errors.h"
#include "media/gstengine.h"
#include "media/workers.h"
#include "platform/mediaplayer.h"
#include "support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <ctime>
#include <gst/gst.h>
#include <sys/stat.h>
#include <thread>

using namespace platform;

namespace {

// Four bars, left to right, in colours that clip in none of the standards.
const QRgb Bars[] = {qRgb(200, 40, 40), qRgb(40, 180, 60), qRgb(50, 60, 200), qRgb(128, 128, 128)};

QImage barsPicture(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    for (int x = 0; x < size.width(); ++x)
        for (int y = 0; y < size.height(); ++y)
            img.setPixel(x, y, Bars[x * 4 / size.width()]);
    return img;
}

int colourDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The child side of stuckWorkerDoesNotHoldTheExit: a player whose worker
// never returns from opening its clip, then the end of the run.
int stuckChild(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    media::install();
    media::setOpenHook([](const QString &) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    });
    QWidget host;
    auto *p = new WindowsMediaPlayer(&host, QStringLiteral("WindowsMediaPlayer1"));
    p->setURL(QStringLiteral("/nonexistent/stalled.avi"));
    QTimer::singleShot(300, [&] {
        p->setURL(QStringLiteral("/nonexistent/other.avi"));   // a fresh worker, also stuck
        QTimer::singleShot(300, [] { QCoreApplication::exit(0); });
    });
    return app.exec();
}

struct Footprint {
    long rssKb, fds, threads, serverKb;
};

Footprint footprint()
{
    const QString server = qEnvironmentVariable("SYREL_XVFB_PID");
    return {procFigure(QStringLiteral("self"), "VmRSS:"),
            long(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size()),
            procFigure(QStringLiteral("self"), "Threads:"), server.isEmpty() ? 0 : procFigure(server, "VmRSS:")};
}

// GStreamer's objects still alive, by type, as its leaks tracer counts them
// (GST_TRACERS=leaks); empty without the tracer.
QStringList liveGstObjects()
{
    QStringList live;
    for (GList *l = gst_tracing_get_active_tracers(); l; l = l->next) {
        auto *tracer = static_cast<GstTracer *>(l->data);
        if (qstrcmp(G_OBJECT_TYPE_NAME(tracer), "GstLeaksTracer") == 0) {
            GstStructure *info = nullptr;
            g_signal_emit_by_name(tracer, "get-live-objects", &info);
            const GValue *list = info ? gst_structure_get_value(info, "live-objects-list") : nullptr;
            for (guint i = 0; list && i < gst_value_list_get_size(list); ++i) {
                const GstStructure *o = gst_value_get_structure(gst_value_list_get_value(list, i));
                const GValue *object = gst_structure_get_value(o, "object");
                live << QString::fromUtf8(object ? G_VALUE_TYPE_NAME(object) : "?");
            }
            if (info)
                gst_structure_free(info);
        }
        gst_object_unref(tracer);
    }
    return live;
}

// The XDG data folders for the life of a test.
class XdgData {
public:
    XdgData(const QString &home, const QStringList &dirs)
        : m_home(qgetenv("XDG_DATA_HOME")), m_dirs(qgetenv("XDG_DATA_DIRS")),
          m_had(qEnvironmentVariableIsSet("XDG_DATA_HOME"), qEnvironmentVariableIsSet("XDG_DATA_DIRS"))
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dirs.join(QLatin1Char(':'))));
    }
    ~XdgData()
    {
        restore("XDG_DATA_HOME", m_had.first, m_home);
        restore("XDG_DATA_DIRS", m_had.second, m_dirs);
    }

private:
    static void restore(const char *name, bool had, const QByteArray &value)
    {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    QByteArray m_home, m_dirs;
    QPair<bool, bool> m_had;
};

}   // namespace

class TestPlayer : public QObject {
    Q_OBJECT
    std::unique_ptr<TestWorld> world;
    std::unique_ptr<QWidget> host;

    FakeEngine *engineOf(WindowsMediaPlayer &p) { return qobject_cast<FakeEngine *>(p.engine()); }

    static QString demoClip(const char *name) { return QStringLiteral(SYREL_CLIP_DIR "/") + QLatin1String(name); }

private slots:
    void cleanupTestCase()
    {
        // Every worker let go along the way has ended and is joined.
        QVERIFY(media::finish(std::chrono::seconds(10)));
    }
    void init()
    {
        world = std::make_unique<TestWorld>();
        host = std::make_unique<QWidget>();
    }
    void cleanup()
    {
        host.reset();
        world.reset();
    }

    // ------------------------------------------------ with a fake engine

    void statusOverThreeRepetitions()
    {
        FakeEngine::playsAtOnce = false;
        WindowsMediaPlayer p(host.get(), QStringLiteral("WindowsMediaPlayer1"));
        QStringList statuses;
        connect(&p, &WindowsMediaPlayer::statusChanged, this, [&](const QString &s) { statuses << s; });
        p.playCount = 3;
        p.setURL(QStringLiteral("Syrel.avi"));
        FakeEngine *e = engineOf(p);
        // Named is not playing.
        QCOMPARE(p.status(), QStringLiteral("Ouverture du média..."));
        e->start();
        QCOMPARE(p.status(), QStringLiteral("Lecture"));
        e->finish();
        QCOMPARE(p.status(), QStringLiteral("Lecture"));
        e->finish();
        QCOMPARE(p.status(), QStringLiteral("Lecture"));
        QCOMPARE(e->rewinds, 2);
        QCOMPARE(e->plays, 3);
        e->finish();
        QCOMPARE(e->rewinds, 2);
        QCOMPARE(p.status(), QStringLiteral("Arrêté"));
        QCOMPARE(p.repetitionsPlayed(), 3);
        QCOMPARE(statuses, (QStringList{"Ouverture du média...", "Lecture", "Arrêté"}));
    }

    void aNewClipStartsItsCountAgain()
    {
        WindowsMediaPlayer p(host.get(), QStringLiteral("WindowsMediaPlayer1"));
        p.playCount = 2;
        p.setURL(QStringLiteral("a.avi"));
        engineOf(p)->finish();
        p.setURL(QStringLiteral("b.avi"));
        QCOMPARE(p.repetitionsPlayed(), 0);
        engineOf(p)->finish();
        QCOMPARE(p.status(), QStringLiteral("Lecture"));
    }

    void statusTexts()
    {
        WindowsMediaPlayer p(host.get(), QStringLiteral("WindowsMediaPlayer1"));
        QCOMPARE(p.status(), QStringLiteral("Prêt"));
        QVERIFY(!p.engine());   // nothing named, nothing made
        p.autoStart = false;
        p.setURL(QStringLiteral("x.avi"));
        QCOMPARE(p.status(), QStringLiteral("Ouverture du média..."));
        QCOMPARE(engineOf(p)->plays, 0);
        engineOf(p)->pause();
        QCOMPARE(p.status(), QStringLiteral("Pause"));
        engineOf(p)->fail();
        QCOMPARE(p.status(), QStringLiteral("Arrêté"));
        p.setURL(QString());
        QCOMPARE(p.status(), QStringLiteral("Prêt"));
    }

    // A failure is final for the clip: no second try, no new component.
    void aFailedClipStops()
    {
        WindowsMediaPlayer p(host.get(), QStringLiteral("WindowsMediaPlayer1"));
        p.playCount = 999;
        p.setURL(QStringLiteral("Boot.avi"));
        FakeEngine *e = engineOf(p);
        e->fail();
        QCOMPARE(p.status(), QStringLiteral("Arrêté"));
        QTest::qWait(20);
        QCOMPARE(engineOf(p), e);
        QCOMPARE(e->plays, 1);
        p.setURL(QStringLiteral("Syrel.avi"));   // the next clip on the same component
        QCOMPARE(engineOf(p), e);
        QCOMPARE(e->plays, 2);
    }

    void settingsReachTheEngine()
    {
        host->show();
        WindowsMediaPlayer p(host.get(), QStringLiteral("WindowsMediaPlayer1"));
        p.resize(656, 509);
        p.show();
        p.setVolume(50);
        p.setMute(true);
        p.setURL(QStringLiteral("x.avi"));
        QCOMPARE(engineOf(p)->volume, 0.5f);
        QVERIFY(engineOf(p)->muted);
        QCOMPARE(engineOf(p)->pictureSize, QSize());   // its own size when not stretched
        p.stretchToFit = true;
        p.setURL(QStringLiteral("y.avi"));
        QCOMPARE(engineOf(p)->pictureSize, QSize(656, 509));
        p.resize(400, 300);
        QCOMPARE(engineOf(p)->pictureSize, QSize(400, 300));
        p.setVolume(250);
        QCOMPARE(p.volume(), 100);
        QCOMPARE(p.contextMenuPolicy(), Qt::NoContextMenu);
    }

    void theNewestPictureIsPainted()
    {
        WindowsMediaPlayer p(host.get(), QStringLiteral("WindowsMediaPlayer1"));
        p.resize(40, 30);
        int shown = 0;
        connect(&p, &WindowsMediaPlayer::frameShown, this, [&] { ++shown; });
        p.setURL(QStringLiteral("x.avi"));
        QImage red(20, 10, QImage::Format_RGB32);
        red.fill(Qt::red);
        engineOf(p)->show(red);
        QCOMPARE(shown, 1);
        QCOMPARE(p.currentFrame(), red);
        const QImage painted = p.grab().toImage();
        QCOMPARE(painted.pixelColor(20, 15), QColor(Qt::red));   // centred, own size
        QCOMPARE(painted.pixelColor(2, 2), QColor(Qt::black));
        p.setURL(QStringLiteral("y.avi"));   // a new clip starts black
        QVERIFY(p.currentFrame().isNull());
        QCOMPARE(p.grab().toImage().pixelColor(20, 15), QColor(Qt::black));
    }

    void releaseLetsTheEngineGo()
    {
        WindowsMediaPlayer p(host.get(), QStringLiteral("WindowsMediaPlayer1"));
        p.setURL(QStringLiteral("x.avi"));
        QPointer<FakeEngine> e = engineOf(p);
        p.release();
        QVERIFY(!p.engine());
        QCOMPARE(e->shutdowns, 1);
        p.setURL(QStringLiteral("y.avi"));   // released for good
        QVERIFY(!p.engine());
    }

    // Clip by clip: beside the program, the user's data folder, then each
    // system data folder in order; a name none holds stays beside the program.
    void bareNamesAreLookedUpClipByClip()
    {
        QTemporaryDir dir;
        const XdgData xdg(dir.filePath("home"), {dir.filePath("sys1"), dir.filePath("sys2")});
        const QString beside = dir.filePath("beside");
        const QString home = dir.filePath("home/syrel"), sys1 = dir.filePath("sys1/syrel"),
                      sys2 = dir.filePath("sys2/syrel");
        const QList<QPair<QString, QStringList>> files{
            {beside, {"A.avi"}}, {home, {"A.avi", "B.avi"}}, {sys1, {"B.avi", "C.avi"}}, {sys2, {"C.avi", "D.avi"}}};
        for (const auto &[folder, names] : files) {
            QVERIFY(QDir().mkpath(folder));
            for (const QString &name : names)
                QVERIFY(QFile(folder + "/" + name).open(QIODevice::WriteOnly));
        }
        QCOMPARE(resolveClip(QStringLiteral("A.avi")), home + "/A.avi");   // none beside the test
        QCOMPARE(resolveClip(QStringLiteral("Nowhere.avi")), QCoreApplication::applicationDirPath() + "/Nowhere.avi");
        setClipFolder(beside);
        QCOMPARE(resolveClip(QStringLiteral("A.avi")), beside + "/A.avi");
        QCOMPARE(resolveClip(QStringLiteral("B.avi")), home + "/B.avi");
        QCOMPARE(resolveClip(QStringLiteral("C.avi")), sys1 + "/C.avi");
        QCOMPARE(resolveClip(QStringLiteral("D.avi")), sys2 + "/D.avi");
        QCOMPARE(resolveClip(QStringLiteral("E.avi")), beside + "/E.avi");
        QCOMPARE(resolveClip(QStringLiteral("/tmp/x.avi")), QStringLiteral("/tmp/x.avi"));
        QCOMPARE(resolveClip(QStringLiteral("sub/B.avi")), QStringLiteral("sub/B.avi"));
        QCOMPARE(resolveClip(QString()), QString());

        // A relative $XDG_DATA_HOME is ignored: ~/.local/share holds the user's clips.
        const XdgData relative(QStringLiteral("home"), {dir.filePath("sys1")});
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const QString found = resolveClip(QStringLiteral("B.avi"));
        QDir::setCurrent(cwd);
        QCOMPARE(found, sys1 + "/B.avi");
        QCOMPARE(clipFolders().at(1), QDir::homePath() + "/.local/share/syrel");
    }

    void anElementThatCannotBeMadeRaises()
    {
        world->failEngines = true;
        WindowsMediaPlayer p(host.get(), QStringLiteral("WindowsMediaPlayer1"));
        QVERIFY_THROWS_EXCEPTION(VbError, p.createEngine());
    }

    // ------------------------------------------------ the real engine

    // Three repetitions of a short clip: "Lecture" from its first real
    // playing to the end of the last one, then "Arrêté".
    void realEngineStatusOverThreeRepetitions()
    {
        setMediaEngineFactory(nullptr);
        QTemporaryDir dir;
        const QString clip = dir.filePath(QStringLiteral("short.avi"));
        if (!ffmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48:r=25:d=0.4", "-f", "lavfi", "-i", "sine=f=440:r=22050:d=0.4",
                     "-c:v", "mpeg4", "-c:a", "pcm_s16le", clip}))
            QFAIL("ffmpeg cannot make the clip (tools/dev.sh installs it)");
        WindowsMediaPlayer p(host.get(), QStringLiteral("WindowsMediaPlayer1"));
        QStringList statuses;
        int framesBeforePlaying = -1, frames = 0;
        connect(&p, &WindowsMediaPlayer::frameShown, this, [&] { ++frames; });
        connect(&p, &WindowsMediaPlayer::statusChanged, this, [&](const QString &s) {
            statuses << s;
            if (s == QStringLiteral("Lecture") && framesBeforePlaying < 0)
                framesBeforePlaying = frames;
        });
        p.playCount = 3;
        const StallWatch stalls;   // its own stalls: time waiting for a core is the machine's
        p.setURL(clip);
        QCOMPARE(p.status(), QStringLiteral("Ouverture du média..."));   // named, not yet playing
        QTRY_COMPARE_WITH_TIMEOUT(p.status(), QStringLiteral("Arrêté"), 20000);
        QCOMPARE(p.repetitionsPlayed(), 3);
        QCOMPARE(statuses, (QStringList{"Ouverture du média...", "Lecture", "Arrêté"}));
        QVERIFY(frames >= 15);
        QVERIFY2(stalls.longestOwnMs() < 500 * StallWatch::Slower && stalls.longestMs() < 5000,
                 qPrintable(stalls.describe()));
    }

    // Every frame reaches the screen, in order, in each repetition: none
    // lost where a repetition starts again or where the clip ends.
    void realEngineShowsEveryFrameInOrder()
    {
        setMediaEngineFactory(nullptr);
        QTemporaryDir dir;
        const QString clip = dir.filePath(QStringLiteral("counted.avi"));
        // Frame N is the grey 20 + 10 N.
        if (!ffmpeg({"-f", "lavfi", "-i",
                     "color=s=64x48:r=25:d=0.8,format=rgb24,geq=r='20+N*10':g='20+N*10':b='20+N*10'", "-f", "lavfi",
                     "-i", "sine=f=440:r=22050:d=0.8", "-c:v", "mpeg4", "-q:v", "2", "-c:a", "pcm_s16le", clip}))
            QFAIL("ffmpeg cannot make the clip (tools/dev.sh installs it)");
        // Three repetitions, counted: a stalled main thread lets a newer
        // picture replace one before it is painted, and the decoder drops
        // frames it would deliver late, the final ones too. What a busy
        // machine does now and then, a fault does every time: up to three
        // tries, one of them clean.
        const auto play = [&]() -> QString {
            WindowsMediaPlayer p(host.get(), QStringLiteral("WindowsMediaPlayer1"));
            QList<int> shown;
            connect(&p, &WindowsMediaPlayer::frameShown, this, [&] {
                const QImage f = p.currentFrame();
                shown << int(std::lround((qGray(f.pixel(f.width() / 2, f.height() / 2)) - 20) / 10.0));
            });
            p.playCount = 3;
            p.setURL(clip);
            if (!QTest::qWaitFor([&] { return p.status() == QStringLiteral("Arrêté"); }, 20000))
                return QStringLiteral("never stopped");
            QStringList said;
            for (int i : shown)
                said << QString::number(i);
            // Split into repetitions where the count goes back.
            QList<QList<int>> runs{{}};
            for (int i = 0; i < shown.size(); ++i) {
                if (i > 0 && shown[i] < shown[i - 1])
                    runs.append(QList<int>());
                runs.last() << shown[i];
            }
            int distinct = 0;
            bool whole = runs.size() == 3;
            for (const QList<int> &run : runs) {
                // Each from its first picture to its last, the last staying.
                whole = whole && !run.isEmpty() && run.first() <= 1 && run.last() == 19;
                distinct += int(QSet<int>(run.begin(), run.end()).size());
            }
            return whole && distinct >= 54 ? QString() : said.join(QLatin1Char(' '));
        };
        QStringList tries;
        for (int i = 0; i < 3 && (tries.isEmpty() || !tries.last().isEmpty()); ++i)
            tries << play();
        QVERIFY2(tries.last().isEmpty(), qPrintable(tries.join(QStringLiteral(" | "))));
    }

    void realEnginePauses()
    {
        setMediaEngineFactory(nullptr);
        WindowsMediaPlayer p(host.get(), QStringLiteral("WindowsMediaPlayer1"));
        p.playCount = 999;
        p.setURL(demoClip("Map-Blanc-Vide.avi"));
        QTRY_COMPARE_WITH_TIMEOUT(p.status(), QStringLiteral("Lecture"), 20000);
        p.engine()->pause();
        QTRY_COMPARE_WITH_TIMEOUT(p.status(), QStringLiteral("Pause"), 5000);
        p.engine()->play();
        QTRY_COMPARE_WITH_TIMEOUT(p.status(), QStringLiteral("Lecture"), 5000);
    }

    // Files it cannot play: it gives up without a dialog, never "Lecture".
    void realEngineGivesUpOnBadFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("create");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("text named .avi") << QByteArray("not a clip at all\n").repeated(50) << true;
        QTest::newRow("truncated header") << QByteArray("RIFF\x10\x00\x00\x00"
                                                        "AVI LIST",
                                                        16)
                                          << true;
    }
    void realEngineGivesUpOnBadFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, create);
        setMediaEngineFactory(nullptr);
        QTemporaryDir dir;
        if (create) {
            QFile f(dir.filePath(QStringLiteral("Boot.avi")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        setClipFolder(dir.path());
        WindowsMediaPlayer p(host.get(), QStringLiteral("WindowsMediaPlayer1"));
        QStringList statuses;
        connect(&p, &WindowsMediaPlayer::statusChanged, this, [&](const QString &s) { statuses << s; });
        p.setURL(QStringLiteral("Boot.avi"));
        QTRY_COMPARE_WITH_TIMEOUT(p.status(), QStringLiteral("Arrêté"), 10000);
        QCOMPARE(statuses, (QStringList{"Ouverture du média...", "Arrêté"}));
    }

    // A named pipe holds whoever opens it until a writer comes: the player
    // is never held, the clip counts as unplayable, the next one plays.
    void realEngineNamedPipe()
    {
        setMediaEngineFactory(nullptr);
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("Syrel.avi"));
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        WindowsMediaPlayer p(host.get(), QStringLiteral("WindowsMediaPlayer1"));
        const StallWatch stalls;   // its own stalls: time waiting for a core is the machine's
        p.setURL(fifo);
        QTRY_COMPARE_WITH_TIMEOUT(p.status(), QStringLiteral("Arrêté"), 5000);
        QVERIFY(p.currentFrame().isNull());
        p.setURL(demoClip("Map-Blanc-Vide.avi"));
        QTRY_COMPARE_WITH_TIMEOUT(p.status(), QStringLiteral("Lecture"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!p.currentFrame().isNull(), 5000);
        QVERIFY2(stalls.longestOwnMs() < 500 * StallWatch::Slower && stalls.longestMs() < 5000,
                 qPrintable(stalls.describe()));
    }

    // A worker stuck opening its clip (a stalled mount) is left behind: the
    // next clip gets a fresh one and plays; with no next clip, the stuck one
    // is given up by itself, as unplayable.
    void aStuckWorkerIsLeftBehind()
    {
        setMediaEngineFactory(nullptr);
        auto release = std::make_shared<std::atomic<bool>>(false);
        media::setOpenHook([release](const QString &path) {
            while (path.endsWith(QLatin1String("stalled.avi")) && !*release)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        WindowsMediaPlayer p(host.get(), QStringLiteral("WindowsMediaPlayer1"));
        const StallWatch stalls;   // its own stalls: time waiting for a core is the machine's
        p.setURL(QStringLiteral("/nowhere/stalled.avi"));
        QTest::qWait(200);
        QCOMPARE(p.status(), QStringLiteral("Ouverture du média..."));
        p.setURL(demoClip("Map-Blanc-Vide.avi"));
        QTRY_COMPARE_WITH_TIMEOUT(p.status(), QStringLiteral("Lecture"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!p.currentFrame().isNull(), 5000);
        QElapsedTimer given;
        given.start();
        p.setURL(QStringLiteral("/nowhere/stalled.avi"));
        QTRY_COMPARE_WITH_TIMEOUT(p.status(), QStringLiteral("Arrêté"), 30000);
        QVERIFY2(given.elapsed() >= 9000, qPrintable(QStringLiteral("after %1 ms").arg(given.elapsed())));
        QVERIFY(p.currentFrame().isNull());
        p.setURL(demoClip("Map-Blanc-Vide.avi"));
        QTRY_COMPARE_WITH_TIMEOUT(p.status(), QStringLiteral("Lecture"), 20000);
        *release = true;   // the old workers come back: they must not disturb the new clip
        QTest::qWait(300);
        QCOMPARE(p.status(), QStringLiteral("Lecture"));
        QVERIFY2(stalls.longestOwnMs() < 500 * StallWatch::Slower && stalls.longestMs() < 5000,
                 qPrintable(stalls.describe()));
    }

    // Hundreds of clip switches on the X server: every clip's pipeline,
    // messages, pictures, shared segments and threads go with it.  Memory,
    // descriptors and threads level off, here and in the X server; once
    // the last clip is let go, GStreamer holds nothing of them.
    void soakSwitchesLeaveNothingBehind()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("the soak runs on an X server (tst_player_x11)");
        const int switches = qEnvironmentVariableIntValue("SYREL_SOAK_SWITCHES") > 0
                                 ? qEnvironmentVariableIntValue("SYREL_SOAK_SWITCHES")
                                 : 240;
        const int warm = switches / 5;
        setMediaEngineFactory(nullptr);
        host->resize(656, 492);
        auto *p = new WindowsMediaPlayer(host.get(), QStringLiteral("WindowsMediaPlayer1"));
        p->stretchToFit = true;
        p->setGeometry(host->rect());
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        const char *clips[] = {"Syrel.avi",          "Map-Vide-Tour.avi",  "Map-3-Position.avi", "Map-2-2-1-Action.avi",
                               "Map-3-1-Action.avi", "Map-Blanc-Tour.avi", "Map-Blanc-Vide.avi", "5eme.avi"};
        int shown = 0, missed = 0;
        connect(p, &WindowsMediaPlayer::frameShown, this, [&] { ++shown; });
        Footprint base{};
        for (int i = 0; i < switches; ++i) {
            const int before = shown;
            p->setURL(demoClip(clips[i % 8]));
            if (!QTest::qWaitFor([&] { return shown >= before + 2; }, 10000))
                ++missed;
            if (i == warm)
                base = footprint();
        }
        const Footprint end = footprint();
        p->setURL(QString());
        delete p;
        QVERIFY(media::finish(std::chrono::seconds(10)));
        QCOMPARE(media::workers::running(), 0);
        const QString growth = QStringLiteral("after %1 switches: +%2 kB, +%3 descriptors, +%4 threads, server +%5 kB")
                                   .arg(switches - warm)
                                   .arg(end.rssKb - base.rssKb)
                                   .arg(end.fds - base.fds)
                                   .arg(end.threads - base.threads)
                                   .arg(end.serverKb - base.serverKb);
        qInfo("%s", qPrintable(growth));
        QCOMPARE(missed, 0);
        QVERIFY2(end.rssKb - base.rssKb < 40 * 1024, qPrintable(growth));
        QVERIFY2(end.fds - base.fds <= 8, qPrintable(growth));
        QVERIFY2(end.threads - base.threads <= 10, qPrintable(growth));
        QVERIFY2(!qEnvironmentVariableIsEmpty("SYREL_XVFB_PID"), "the X server's process is not known");
        QVERIFY2(end.serverKb - base.serverKb < 40 * 1024, qPrintable(growth));
        if (!qEnvironmentVariableIsEmpty("GST_TRACERS")) {
            const QStringList live = liveGstObjects();
            QVERIFY2(live.isEmpty(), qPrintable(live.join(QLatin1Char(' '))));
        }
    }

    void stuckWorkerDoesNotHoldTheExit()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SYREL_TEST_STUCK_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

    // At the end of the run a thread still working (a teardown slowed by a
    // busy machine) is waited for past the limit; a blocked one is not.
    void busyWorkerIsWaitedForBlockedIsNot()
    {
        QVERIFY(media::finish(std::chrono::seconds(10)));
        QVERIFY(media::workers::start([] {
            timespec used{};
            do   // 2.5 s of its own CPU time, however long that takes
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
            while (used.tv_sec * 1000 + used.tv_nsec / 1000000 < 2500);
        }));
        QVERIFY(media::workers::joinAll(std::chrono::seconds(1)));   // up to 10 s of waiting
        std::atomic<bool> release{false};
        QVERIFY(media::workers::start([&release] {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }));
        QVERIFY(!media::workers::joinAll(std::chrono::milliseconds(200)));
        release = true;
        QVERIFY(media::workers::joinAll(std::chrono::seconds(10)));
    }

    // Colours as delivered, against the colours the clip was made from:
    // MPEG-4 4:2:0 in both colour standards (GStreamer takes BT.601 below
    // 577 lines and BT.709 above, as nothing in an AVI says), and MJPEG's
    // full-range 4:2:2.
    void deliveredColours_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("encode");
        QTest::newRow("mpeg4 yuv420p BT.601")
            << QSize(160, 120)
            << QStringList{"-vf", "scale=out_color_matrix=bt601:out_range=tv,format=yuv420p", "-c:v", "mpeg4", "-q:v",
                           "2"};
        QTest::newRow("mpeg4 yuv420p BT.709")
            << QSize(1280, 720)
            << QStringList{"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p", "-c:v", "mpeg4", "-q:v",
                           "2"};
        QTest::newRow("mjpeg yuvj422p full range")
            << QSize(160, 120)
            << QStringList{"-vf", "scale=out_color_matrix=bt601:out_range=pc,format=yuvj422p", "-c:v", "mjpeg", "-q:v",
                           "2"};
    }
    void deliveredColours()
    {
        QFETCH(QSize, size);
        QFETCH(QStringList, encode);
        setMediaEngineFactory(nullptr);
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("bars.png")), clip = dir.filePath(QStringLiteral("bars.avi"));
        QVERIFY(barsPicture(size).save(png));
        if (!ffmpeg(QStringList{"-loop", "1", "-framerate", "25", "-i", png, "-frames:v", "5"} + encode +
                    QStringList{clip}))
            QFAIL("ffmpeg cannot make the clip (tools/dev.sh installs it)");
        WindowsMediaPlayer p(host.get(), QStringLiteral("WindowsMediaPlayer1"));
        p.setURL(clip);
        QTRY_VERIFY_WITH_TIMEOUT(!p.currentFrame().isNull(), 10000);
        const QImage picture = p.currentFrame();
        QCOMPARE(picture.size(), size);
        for (int bar = 0; bar < 4; ++bar) {
            const QRgb got = picture.pixel(size.width() * (2 * bar + 1) / 8, size.height() / 2);
            QVERIFY2(colourDistance(got, Bars[bar]) <= 6,
                     qPrintable(QStringLiteral("bar %1: %2, made from %3")
                                    .arg(bar)
                                    .arg(QColor(got).name(), QColor(Bars[bar]).name())));
        }
    }

    // A user's own clip in one of the common formats, put in the user's
    // data folder under a demo clip's name, plays in its place.
    void realEnginePlaysAUsersClipInItsPlace_data()
    {
        QTest::addColumn<QStringList>("encode");
        const QStringList aac{"-c:a", "aac"};
        QTest::newRow("H.264 in MP4") << QStringList{"-c:v", "libx264", "-f", "mp4"} + aac;
        QTest::newRow("H.264 in Matroska") << QStringList{"-c:v", "libx264", "-f", "matroska"} + aac;
        QTest::newRow("H.265 in MP4") << QStringList{"-c:v", "libx265", "-tag:v", "hvc1", "-f", "mp4"} + aac;
        QTest::newRow("H.265 in Matroska") << QStringList{"-c:v", "libx265", "-f", "matroska"} + aac;
        QTest::newRow("VP8 in WebM") << QStringList{"-c:v", "libvpx", "-c:a", "libopus", "-f", "webm"};
        QTest::newRow("VP9 in WebM") << QStringList{"-c:v", "libvpx-vp9", "-c:a", "libopus", "-f", "webm"};
        QTest::newRow("MPEG-4 in AVI") << QStringList{"-c:v", "mpeg4", "-c:a", "libmp3lame", "-f", "avi"};
    }
    void realEnginePlaysAUsersClipInItsPlace()
    {
        QFETCH(QStringList, encode);
        setMediaEngineFactory(nullptr);
        QTemporaryDir dir;
        const XdgData xdg(dir.filePath("home"), {dir.filePath("system")});
        QVERIFY(QDir().mkpath(dir.filePath("home/syrel")) && QDir().mkpath(dir.filePath("system/syrel")));
        QVERIFY(QFile::link(demoClip("Syrel.avi"), dir.filePath("system/syrel/Syrel.avi")));
        setClipFolder(dir.filePath("beside"));
        const QRgb colour = qRgb(40, 160, 90);
        QVERIFY2(ffmpeg(QStringList{"-f", "lavfi", "-i", "color=c=0x28a05a:s=320x240:r=25:d=1", "-f", "lavfi", "-i",
                                    "sine=f=440:r=48000:d=1", "-pix_fmt", "yuv420p"} +
                        encode + QStringList{dir.filePath("home/syrel/Syrel.avi")}),
                 "ffmpeg could not make the clip");
        WindowsMediaPlayer p(host.get(), QStringLiteral("WindowsMediaPlayer1"));
        p.setURL(QStringLiteral("Syrel.avi"));
        QTRY_COMPARE_WITH_TIMEOUT(p.status(), QStringLiteral("Lecture"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!p.currentFrame().isNull(), 10000);
        const QImage picture = p.currentFrame();
        QCOMPARE(picture.size(), QSize(320, 240));
        const QRgb got = picture.pixel(160, 120);
        QVERIFY2(colourDistance(got, colour) <= 12, qPrintable(QColor(got).name()));
    }

    // A switch shows the new clip's first picture soon, while the previous
    // clip is still being let go.
    void aSwitchShowsTheNewClipSoon()
    {
        setMediaEngineFactory(nullptr);
        WindowsMediaPlayer p(host.get(), QStringLiteral("WindowsMediaPlayer1"));
        p.playCount = 999;
        int frames = 0;
        connect(&p, &WindowsMediaPlayer::frameShown, this, [&] { ++frames; });
        p.setURL(demoClip("Map-Blanc-Vide.avi"));
        QTRY_VERIFY_WITH_TIMEOUT(frames > 5, 20000);
        // The interface answers throughout; on a loaded machine the time
        // it waits for a core is the other work's, and pictures come later,
        // but a switch that holds the interface or its first picture for
        // seconds (a teardown waited for, a clip opened on this thread) fails.
        const StallWatch stalls;
        for (const char *clip : {"Syrel.avi", "5eme.avi", "Map-Vide-Tour.avi", "Map-3-Position.avi"}) {
            frames = 0;
            QElapsedTimer t;
            t.start();
            p.setURL(demoClip(clip));
            QTRY_VERIFY_WITH_TIMEOUT(frames > 0, 5000);
            qDebug() << clip << "first picture after" << t.elapsed() << "ms";
            QVERIFY2(t.elapsed() < 1500, qPrintable(QString::number(t.elapsed())));
            QTRY_COMPARE_WITH_TIMEOUT(p.status(), QStringLiteral("Lecture"), 5000);
            // It goes on playing: pictures keep coming after the first.
            const int shown = frames;
            QTRY_VERIFY_WITH_TIMEOUT(frames >= shown + 3, 5000);
        }
        qDebug() << stalls.describe();
        QVERIFY2(stalls.longestOwnMs() < 250 * StallWatch::Slower && stalls.longestMs() < 5000,
                 qPrintable(stalls.describe()));
    }

    // Scaled by the engine to fit the area, the clip's shape kept; black bars.
    void realEngineScalesToTheArea()
    {
        setMediaEngineFactory(nullptr);
        WindowsMediaPlayer p(host.get(), QStringLiteral("WindowsMediaPlayer1"));
        p.resize(656, 509);
        p.stretchToFit = true;
        p.setURL(demoClip("Map-Blanc-Vide.avi"));
        QTRY_VERIFY_WITH_TIMEOUT(!p.currentFrame().isNull(), 20000);
        QCOMPARE(p.currentFrame().size(), QSize(656, 492));   // 640x480 fitted: its shape kept
        const QImage painted = p.grab().toImage();
        QCOMPARE(painted.pixelColor(328, 3), QColor(Qt::black));   // bars of 8 and 9 rows
        QCOMPARE(painted.pixelColor(328, 505), QColor(Qt::black));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("SYREL_TEST_STUCK_CHILD"))
        return stuckChild(argc, argv);
    QApplication app(argc, argv);
    TestPlayer test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_player.moc"
