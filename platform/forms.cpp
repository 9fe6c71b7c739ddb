// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#include "forms.h"

#include "dispatch.h"
#include "kernel32.h"
#include "mediaplayer.h"
#include "timer.h"
#include "x11/frames.h"
#include "x11/wmhints.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QPointer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace platform {

namespace {
std::vector<Form *> g_loaded;                // in load order
std::vector<std::unique_ptr<Form>> g_dead;   // unloaded, waiting to be freed
bool g_shuttingDown = false;
bool g_collectPending = false;
std::function<void()> g_onAllUnloaded;
std::vector<Slot *> g_slots;

void remember(Slot &s)
{
    if (std::find(g_slots.begin(), g_slots.end(), &s) == g_slots.end())
        g_slots.push_back(&s);
}

void scheduleCollect()
{
    if (g_collectPending || !QCoreApplication::instance())
        return;
    g_collectPending = true;
    // Not a zero timer: a handler that keeps processing events would see it again at once.
    QTimer::singleShot(10, QCoreApplication::instance(), [] {
        g_collectPending = false;
        Forms::collect();
    });
}
}   // namespace

// ---------------------------------------------------------------- FormWindow

FormWindow::FormWindow(Form *form) : m_form(form) {}

void FormWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The windows have no minimise box; a window manager that minimises them
    // anyway (openbox offers it in its menu) would leave a tool that nothing
    // in the program can bring back. It comes straight back, unless it is
    // closing meanwhile: then the close has the last word. Without asking
    // for the keyboard: under mutter 48 Qt 6.8 takes the viewer, as it is
    // mapped beside the Scanner, for minimised for a moment, and asking
    // would take the typing away from the Scanner.
    const auto staying = [this] { return m_form && m_form->isLoaded() && !m_form->isUnloading(); };
    if (event->type() == QEvent::WindowStateChange && m_form && staying())
        m_form->keepFullScreen();
    if (event->type() == QEvent::WindowStateChange && isMinimized() && staying())
        QTimer::singleShot(0, this, [this, staying] {
            if (isMinimized() && staying())
                setWindowState(windowState() & ~Qt::WindowMinimized);
        });
}

void FormWindow::closeEvent(QCloseEvent *event)
{
    // The window model decides when the window goes: the close box unloads it.
    event->ignore();
    if (m_form && m_form->isLoaded() && !m_form->isUnloading()) {
        QPointer<FormWindow> self(this);
        Form *f = m_form;
        QTimer::singleShot(0, this, [self, f] {
            if (self)
                runHandler("close box", [f] {
                    int cancel = 0;
                    f->Form_QueryUnload(cancel, Form::vbFormControlMenu);
                    if (!cancel)
                        Forms::unload(f);
                });
        });
    }
}

// ---------------------------------------------------------------------- Form

Qt::WindowType Form::toolType() { return placedOnlyAtMap() ? Qt::Window : Qt::Tool; }

Form::Form(const QString &name) : m_name(name), m_window(new FormWindow(this))
{
    m_window->setObjectName(name);
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
}

Form::~Form() { delete m_window; }

QString Form::Caption() const { return m_caption; }

namespace {
// A caption as kwin compares them: blanks trimmed, what does not print left out.
QString asKWinReadsIt(const QString &caption)
{
    QString out;
    for (const QChar c : caption.simplified())
        if (c.isPrint())
            out += c;
    return out;
}
}   // namespace

void Form::designWindow(const QString &caption, BorderStyle border, int clientWidthTwips, int clientHeightTwips,
                        StartPosition start, const QColor &background)
{
    m_caption = caption;
    // kwin numbers windows whose captions read the same ("<2>", "<3>" in
    // the title bar): the dock, the Scanner and the viewer are all blank.
    // Each title is told apart by combining grapheme joiners, which neither
    // show nor read.
    QString title = caption;
    const auto taken = [&] {
        return std::any_of(g_loaded.begin(), g_loaded.end(), [&](const Form *f) {
            return f != this && asKWinReadsIt(f->m_window->windowTitle()) == asKWinReadsIt(title);
        });
    };
    while (taken())
        title += QChar(0x034F);
    m_window->setWindowTitle(title);
    m_border = border;
    // Tool windows, so that Qt tells the window manager whose they are
    // (transient-for) before they are mapped. (Not where the window manager
    // places windows only as they are mapped: Qt restacks a tool window
    // before mapping it.)
    const Qt::WindowFlags type = toolType();
    Qt::WindowFlags flags = type;
    if (border == BorderStyle::None)
        flags |= Qt::FramelessWindowHint;
    else
        flags = type | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    m_window->setWindowFlags(flags);
    m_window->setFixedSize(toPixelsX(clientWidthTwips), toPixelsY(clientHeightTwips));
    QPalette pal = m_window->palette();
    pal.setColor(QPalette::Window, background);
    m_window->setPalette(pal);
    m_window->setAutoFillBackground(true);
    m_start = start;
}

void Form::setMaximised(bool on)
{
    m_maximised = on;
    m_window->setWindowFlags((on ? Qt::Window : toolType()) | Qt::FramelessWindowHint);
    // Sized first: a size set afterwards takes the full-screen state back
    // (Qt then tells the window manager so before the window is mapped, and
    // takes the manager's word for the state when it answers).
    if (on) {
        m_window->setFixedSize(screenPixels());
        m_window->move(screenOrigin());
    }
    // Asked before the window is mapped: window managers keep ordinary
    // windows out of the panels' space and stack the panels over them.
    // (Not on the offscreen platform: it would size the window to its own screen.)
    if (frameIntervalMs() > 0)
        m_window->setWindowState(on ? Qt::WindowFullScreen : Qt::WindowNoState);
}

void Form::keepFullScreen()
{
    // A window manager may drop the state asked before the map (weston's
    // takes the state of the window's last message, however late); asked
    // again, a few times, whenever it reports the window without it.
    if (!m_maximised || frameIntervalMs() <= 0 || !m_window->isVisible() || m_fullScreenAsks >= 3 ||
        Forms::shuttingDown())
        return;
    if (hasWmState(m_window, "_NET_WM_STATE_FULLSCREEN") != false)
        return;
    ++m_fullScreenAsks;
    askWmState(m_window, "_NET_WM_STATE_FULLSCREEN");
}

void Form::keepAboveOwner()
{
    // Every window that does not cover the screen belongs to the newest one
    // that does (transient for it): window managers then keep it above the
    // full-screen picture, in the picture's layer, and never bury it there.
    // (Not where the window manager knows no window types: it would place
    // such a window as it likes, not where its form puts it.)
    if (m_maximised || frameIntervalMs() <= 0 || !wmKnowsWindowTypes())
        return;
    Form *owner = nullptr;
    for (Form *f : g_loaded)
        if (f->m_maximised && f != this)
            owner = f;
    if (!owner)
        return;
    owner->m_window->winId();
    m_window->winId();
    m_window->windowHandle()->setTransientParent(owner->m_window->windowHandle());
}

bool Form::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Move)
        keepPlaced();
    if (event->type() != QEvent::Expose || watched != m_window->windowHandle() ||
        !m_window->windowHandle()->isExposed())
        return false;
    watched->removeEventFilter(this);
    // Some compositors apply only an opacity given once the window is mapped.
    reassertOpacity(m_window);
    holdOpacityWhileTakenIn(m_window);
    shareOpacityWithFrame(m_window);
    keepPlaced();
    keepFullScreen();
    if (m_maximised && !m_exposed) {
        m_exposed = true;
        // The full-screen window is up and managed: the windows shown while
        // it was on its way (the strip comes with the desktop's loading) are
        // mapped now, in the order they were shown; the newest takes the
        // keyboard, if it was to.
        for (Form *f : std::vector<Form *>(g_loaded))
            if (f->m_waitingForOwner && f->owner() == this) {
                const bool activate = *f->m_waitingForOwner;
                f->m_waitingForOwner.reset();
                f->makeVisible(activate);
            }
    }
    return false;
}

Form *Form::owner() const
{
    const QWindow *w = m_window->windowHandle();
    const QWindow *parent = w ? w->transientParent() : nullptr;
    for (Form *f : g_loaded)
        if (parent && f->m_window->windowHandle() == parent)
            return f;
    return nullptr;
}

bool Form::waitsForOwner(bool activate)
{
    if (frameIntervalMs() <= 0 || m_maximised || m_window->isVisible())
        return false;
    const Form *o = owner();
    if (!o || !o->m_maximised || o->m_exposed)
        return false;
    m_waitingForOwner = activate;
    return true;
}

bool Form::mapsAfterHandler(bool activate)
{
    // (Not while the run ends: the closing notice is waited for on screen.)
    if (m_mapping || m_everMapped || m_maximised || m_window->isVisible() || Forms::shuttingDown() ||
        !placedOnlyAtMap())
        return false;
    const bool queued = m_mapAfterHandler.has_value();
    m_mapAfterHandler = activate;
    if (!queued)
        QTimer::singleShot(0, this, [this] {
            const bool activate = m_mapAfterHandler.value_or(false);
            m_mapAfterHandler.reset();
            if (m_state != State::Loaded)
                return;
            m_mapping = true;
            makeVisible(activate);
            m_mapping = false;
        });
    return true;
}

void Form::awaitOnScreen(int limitMs)
{
    // Events run meanwhile: the window may go.
    const QPointer<QWindow> w = m_window->windowHandle();
    if (frameIntervalMs() <= 0 || !w || !m_window->isVisible() || m_waitingForOwner)
        return;
    QElapsedTimer since;
    since.start();
    QTimer wake;
    wake.start(std::max(1, limitMs / 20));
    while (w && !w->isExposed() && !since.hasExpired(limitMs) && !runEnding())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void Form::makeVisible(bool activate)
{
    placeAtStart();
    // A window that belongs to a full-screen one not on screen yet waits
    // for it. Mapped before it, an always-on-top window would cover the
    // full-screen one as it maps: mutter then holds that against it and
    // marks it as wanting attention (GNOME Shell's "is ready" banner).
    // Mapped again afterwards instead, the window would race its own
    // withdrawal, and openbox would forget its layer.
    if (waitsForOwner(activate) || mapsAfterHandler(activate))
        return;
    // Without activation the window manager is told so before the map
    // (a user time of 0), rather than taking the keyboard back afterwards.
    // Not a window whose hints refuse the keyboard anyway (the desktop):
    // to mutter the 0 says the user was busy elsewhere, so it stacks the
    // window under the focused one and, where they overlap, marks it as
    // wanting attention (GNOME Shell's "is ready" banner).
    const bool quiet = !activate && !(m_window->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    m_window->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    if (QWindow *w = m_window->windowHandle())
        w->setProperty("_q_showWithoutActivating", quiet);
    if (frameIntervalMs() > 0 && (m_window->windowFlags() & Qt::WindowDoesNotAcceptFocus))
        refuseKeyboard(m_window);
    if (frameIntervalMs() > 0 && !m_maximised && !wmKnowsWindowTypes())
        setPlainType(m_window);
    m_mappedAt = placedOnlyAtMap() ? m_wantedFrame : std::nullopt;
    m_window->show();
    m_everMapped = true;
    if (frameIntervalMs() > 0)   // the offscreen platform has no stacking
        m_window->raise();
    if (frameIntervalMs() > 0 && m_window->windowHandle()) {
        m_window->windowHandle()->installEventFilter(this);
        m_window->installEventFilter(this);
        m_corrections = 0;
        m_shown.start();
        // Window managers that answer late: looked at again once they have had their say.
        for (const int ms : {150, 600})
            QTimer::singleShot(ms, this, [this] { keepPlaced(); });
    }
    if (activate && !(m_window->windowFlags() & Qt::WindowDoesNotAcceptFocus))
        m_window->activateWindow();
    m_window->setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void Form::teardown()
{
    // Destroyed with its controls and timers: nothing of it runs any more.
    for (Timer *t : m_window->findChildren<Timer *>())
        t->setEnabled(false);
    for (Timer *t : findChildren<Timer *>())
        t->setEnabled(false);
    for (WindowsMediaPlayer *p : m_window->findChildren<WindowsMediaPlayer *>())
        p->release();
    // Windows that belonged to it stand on their own from now on: some window
    // managers hide the windows of an owner that is gone (the shutdown notice
    // outlives the desktop).
    if (QWindow *own = m_window->windowHandle())
        for (Form *f : g_loaded)
            if (QWindow *w = f->m_window->windowHandle(); w && w->transientParent() == own) {
                w->setTransientParent(nullptr);
                if (f->m_waitingForOwner) {   // the owner never came
                    const bool activate = *f->m_waitingForOwner;
                    f->m_waitingForOwner.reset();
                    f->makeVisible(activate);
                }
            }
    m_window->hide();
    m_window->setEnabled(false);
}

// --------------------------------------------------------------------- Forms

Form *Forms::touch(Slot &s)
{
    if (s.current)
        return s.current;
    if (g_shuttingDown) {
        // Answers from its design, never loaded, never shown.
        Form *ghost = s.create();
        ghost->m_state = Form::State::Dead;
        ghost->teardown();
        g_dead.emplace_back(ghost);
        scheduleCollect();
        return ghost;
    }
    return loadSlot(s);
}

Form *Forms::loadSlot(Slot &s)
{
    if (s.current)
        return s.current;
    remember(s);
    Form *f = s.create();
    f->m_slot = &s;
    f->m_state = Form::State::Loaded;
    s.current = f;
    g_loaded.push_back(f);
    f->keepAboveOwner();
    f->placeAtStart();
    runHandler("Form_Load", [f] { f->Form_Load(); });
    return s.current ? s.current : f;
}

void Forms::showSlot(Slot &s, bool activate)
{
    if (!s.current && g_shuttingDown)
        return;
    Form *f = loadSlot(s);
    if (f->isUnloading()) {
        if (!g_shuttingDown)
            s.reopen = true;
        return;
    }
    if (f->isLoaded())
        f->makeVisible(activate);
}

void Forms::unloadSlot(Slot &s)
{
    if (s.current)
        unload(s.current);
}

void Forms::unload(Form *f)
{
    if (!f || f->m_state != Form::State::Loaded)
        return;
    f->m_state = Form::State::Unloading;
    // A window on its way out is seen to the end of its fade: raised over
    // the windows beside it first (kwin, activating the dock, restacks the
    // desktop's windows and may put another tool over the one closing).
    if (frameIntervalMs() > 0 && !f->m_maximised && f->m_window->isVisible())
        f->m_window->raise();
    runHandler("Form_Unload", [f] { f->Form_Unload(); });

    Slot *s = f->m_slot;
    f->m_state = Form::State::Dead;
    if (s && s->current == f)
        s->current = nullptr;
    g_loaded.erase(std::remove(g_loaded.begin(), g_loaded.end(), f), g_loaded.end());
    bury(f);

    if (s && s->reopen) {
        s->reopen = false;
        if (!g_shuttingDown)
            showSlot(*s);
    }
    // Shutting down, with nothing left but windows in their unload steps
    // (a strip still fading, say): those steps need not be waited for.
    if (g_shuttingDown && std::all_of(g_loaded.begin(), g_loaded.end(), [](Form *l) { return l->isUnloading(); }))
        setRunEnding(true);
    if (g_loaded.empty() && g_onAllUnloaded)
        g_onAllUnloaded();
}

void Forms::bury(Form *f)
{
    f->teardown();
    g_dead.emplace_back(f);
    scheduleCollect();
}

int Forms::loadedCount() { return int(g_loaded.size()); }
std::vector<Form *> Forms::loaded() { return g_loaded; }

void Forms::beginShutdown()
{
    g_shuttingDown = true;
    for (Slot *s : g_slots)
        s->reopen = false;
}
bool Forms::shuttingDown() { return g_shuttingDown; }

void Forms::unloadAll()
{
    // Newest first; a window whose unload is running finishes on its own.
    for (int guard = 0; guard < 1000; ++guard) {
        Form *next = nullptr;
        for (auto it = g_loaded.rbegin(); it != g_loaded.rend(); ++it)
            if (!(*it)->isUnloading()) {
                next = *it;
                break;
            }
        if (!next)
            return;
        unload(next);
    }
}

void Forms::setOnAllUnloaded(std::function<void()> fn) { g_onAllUnloaded = std::move(fn); }

void Forms::collect()
{
    if (HandlerScope::depth() > 0) {
        scheduleCollect();
        return;
    }
    g_dead.clear();
}

int Forms::deadCount() { return int(g_dead.size()); }

void Forms::reset()
{
    HandlerScope scope;   // nothing below may free a window under our feet
    for (Form *f : std::vector<Form *>(g_loaded.rbegin(), g_loaded.rend())) {
        f->m_state = Form::State::Dead;
        if (f->m_slot)
            f->m_slot->current = nullptr;
        f->teardown();
        g_dead.emplace_back(f);
    }
    g_loaded.clear();
    for (Slot *s : g_slots) {
        s->current = nullptr;
        s->reopen = false;
    }
    g_shuttingDown = false;
    setRunEnding(false);
    g_onAllUnloaded = nullptr;
    g_dead.clear();
}

}   // namespace platform
