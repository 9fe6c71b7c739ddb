// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#include "accessible.h"

#include "controls.h"
#include "forms.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QScreen>

namespace platform {

namespace {
const char *const LeftOut = "syrelLeftOutOfAccessibleTree";

// A screen reader counts in screen pixels; Qt 6.4's bridge hands on our
// rectangles as they are, in Qt's scaled units.  Within a screen Qt scales
// from the screen's corner, which both units share.
qreal scaleOf(const QWidget *w)
{
    const QScreen *s = w ? w->screen() : nullptr;
    return s ? s->devicePixelRatio() : 1.0;
}

QPoint screenCorner(const QWidget *w) { return w && w->screen() ? w->screen()->geometry().topLeft() : QPoint(); }

QRect toScreenPixels(const QRect &r, const QWidget *w)
{
    const qreal f = scaleOf(w);
    if (f == 1.0 || r.isNull())
        return r;
    const QPoint o = screenCorner(w);
    const QPointF at = QPointF(o) + QPointF(r.topLeft() - o) * f;
    return QRect(qRound(at.x()), qRound(at.y()), qRound(r.width() * f), qRound(r.height() * f));
}

QPoint fromScreenPixels(const QPoint &p, const QWidget *w)
{
    const qreal f = scaleOf(w);
    if (f == 1.0)
        return p;
    const QPoint o = screenCorner(w);
    const QPointF at = QPointF(o) + QPointF(p - o) / f;
    return QPoint(qFloor(at.x()), qFloor(at.y()));
}

// A widget's interface that speaks screen pixels both ways.
template <class Base> class InScreenPixels : public Base {
public:
    using Base::Base;
    QRect rect() const override { return toScreenPixels(Base::rect(), this->widget()); }
    // By the children's own places: not all of them are told in screen pixels.
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint p = fromScreenPixels(QPoint(x, y), this->widget());
        for (int i = this->childCount() - 1; i >= 0; --i) {
            QAccessibleInterface *c = this->child(i);
            const auto *w = c && c->isValid() ? qobject_cast<const QWidget *>(c->object()) : nullptr;
            if (w && QRect(w->mapToGlobal(QPoint()), w->size()).contains(p))
                return c;
        }
        return nullptr;
    }
};

QList<QWidget *> treeChildren(const QWidget *w)
{
    QList<QWidget *> out;
    for (QObject *o : w->children())
        if (auto *c = qobject_cast<QWidget *>(o); c && !c->isWindow() && !c->property(LeftOut).toBool())
            out << c;
    return out;
}

// A top-level window: the window role (Qt gives a plain widget a filler's),
// and only the controls a user can meet.
class AccessibleForm : public InScreenPixels<QAccessibleWidget> {
public:
    explicit AccessibleForm(QWidget *w) : InScreenPixels(w, QAccessible::Window) {}
    int childCount() const override { return int(treeChildren(widget()).size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> c = treeChildren(widget());
        return index >= 0 && index < c.size() ? QAccessible::queryAccessibleInterface(c.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(treeChildren(widget()).indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }
};

// Clicks from a screen reader come after its call has been answered: a
// handler may run for long (a fade) and the reader would give up waiting.
template <class T> void clickLater(T *control)
{
    QMetaObject::invokeMethod(
        control,
        [c = QPointer<T>(control)] {
            if (c)
                c->click();
        },
        Qt::QueuedConnection);
}

// A control a handler may listen to: a screen reader can press it then.
template <class Control> class AccessiblePressable : public InScreenPixels<QAccessibleWidget> {
public:
    AccessiblePressable(Control *w, QAccessible::Role role) : InScreenPixels(w, role) {}
    Control *control() const { return static_cast<Control *>(widget()); }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (control()->isClickable())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && control()->isClickable())
            clickLater(control());
        else
            QAccessibleWidget::doAction(name);
    }
};

// A picture: a button when a handler listens to its clicks, else a graphic.
class AccessibleImage : public AccessiblePressable<Image> {
public:
    explicit AccessibleImage(Image *w) : AccessiblePressable(w, QAccessible::Graphic) {}
    QAccessible::Role role() const override
    {
        return control()->isClickable() ? QAccessible::Button : QAccessible::Graphic;
    }
};

// A caption reads as text; a clickable one can be pressed.
class AccessibleLabel : public AccessiblePressable<Label> {
public:
    explicit AccessibleLabel(Label *w) : AccessiblePressable(w, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        return t == QAccessible::Name && own.isEmpty() ? control()->text() : own;
    }
};

// Qt's own interfaces for these controls tell their places in Qt's scaled
// units; these tell the same in screen pixels.

// A command button, pressed after the reader's call is over.
class AccessibleCommand : public InScreenPixels<QAccessibleWidget> {
public:
    explicit AccessibleCommand(CommandButton *w) : InScreenPixels(w, QAccessible::Button) {}
    CommandButton *button() const { return static_cast<CommandButton *>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        return t == QAccessible::Name && own.isEmpty() ? button()->text() : own;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = button()->isDown();
        return s;
    }
    QStringList actionNames() const override { return QStringList(pressAction()) << QAccessibleWidget::actionNames(); }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            clickLater(button());
        else
            QAccessibleWidget::doAction(name);
    }
};

// A progress bar and its value, in the program's own units.
class AccessibleProgress : public InScreenPixels<QAccessibleWidget>, public QAccessibleValueInterface {
public:
    explicit AccessibleProgress(ProgressBar *w) : InScreenPixels(w, QAccessible::ProgressBar) {}
    ProgressBar *bar() const { return static_cast<ProgressBar *>(widget()); }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QVariant currentValue() const override { return bar()->Value(); }
    void setCurrentValue(const QVariant &) override {}   // only the program moves it
    QVariant maximumValue() const override { return bar()->Max(); }
    QVariant minimumValue() const override { return bar()->Min(); }
    QVariant minimumStepSize() const override { return 0; }
};

// The single-line input: its text, caret and selection.
class AccessibleInput : public InScreenPixels<QAccessibleWidget>,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface {
public:
    explicit AccessibleInput(TextBox *w) : InScreenPixels(w, QAccessible::EditableText) {}
    TextBox *box() const { return static_cast<TextBox *>(widget()); }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? box()->text() : QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t == QAccessible::Value)
            replaceText(0, characterCount(), text);
        else
            QAccessibleWidget::setText(t, text);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !box()->isReadOnly();
        s.readOnly = box()->isReadOnly();
        s.selectableText = true;
        return s;
    }

    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        if (index == 0 && box()->hasSelectedText()) {
            *start = box()->selectionStart();
            *end = *start + box()->selectionLength();
        }
    }
    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { box()->deselect(); }
    void setSelection(int, int start, int end) override { box()->setSelection(start, end - start); }
    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }
    QString text(int start, int end) const override { return box()->text().mid(start, end - start); }
    int characterCount() const override { return int(box()->text().size()); }
    // Measured from the caret, which follows the line's scrolling.
    QRect characterRect(int offset) const override
    {
        const QString t = box()->text();
        if (offset < 0 || offset >= t.size())
            return {};
        const QFontMetrics fm(box()->font());
        const QRect caret = box()->caretRect();
        const int x = caret.center().x() - fm.horizontalAdvance(t.left(box()->cursorPosition())) +
                      fm.horizontalAdvance(t.left(offset));
        const QRect r(box()->mapToGlobal(QPoint(x, caret.top())),
                      QSize(fm.horizontalAdvance(t.at(offset)), caret.height()));
        return toScreenPixels(r, box());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint p = box()->mapFromGlobal(fromScreenPixels(point, box()));
        return box()->rect().contains(p) ? box()->cursorPositionAt(p) : -1;
    }
    void scrollToSubstring(int start, int) override { box()->setCursorPosition(start); }
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        Q_UNUSED(offset);
        return {};
    }

    // Through the line's own editing, so its checks apply.
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString &text) override
    {
        if (box()->isReadOnly())
            return;
        box()->setSelection(start, end - start);
        if (text.isEmpty() && start != end)
            box()->del();
        else
            box()->insert(text);
    }
};

// One line of an output list.
class AccessibleLine : public QAccessibleInterface {
public:
    AccessibleLine(ListBox *list, int row) : m_list(list), m_row(row) {}
    bool isValid() const override { return m_list && m_row < m_list->count(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_list.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? m_list->List(m_row) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_list->visualItemRect(m_list->item(m_row));
        return toScreenPixels(QRect(m_list->viewport()->mapToGlobal(r.topLeft()), r.size()), m_list);
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.selectable = true;
        s.selected = m_list->currentRow() == m_row;
        s.readOnly = true;
        s.invisible = !m_list->viewport()->rect().intersects(m_list->visualItemRect(m_list->item(m_row)));
        s.offscreen = s.invisible;
        return s;
    }

private:
    QPointer<ListBox> m_list;
    int m_row;
};

// Text offset where a line of the list starts: every line ends with a new line.
int lineStart(const ListBox *list, int row)
{
    int at = 0;
    for (int i = 0; i < row && i < list->count(); ++i)
        at += int(list->List(i).size()) + 1;
    return at;
}

// An output list: its lines as items, and as one text a reader can review
// line by line and that tells of each line appended.
class AccessibleOutput : public InScreenPixels<QAccessibleWidget>, public QAccessibleTextInterface {
public:
    explicit AccessibleOutput(ListBox *w) : InScreenPixels(w, QAccessible::List) {}
    ~AccessibleOutput() override
    {
        for (QAccessible::Id id : std::as_const(m_lines))
            QAccessible::deleteAccessibleInterface(id);
        for (QAccessible::Id id : std::as_const(m_notices))
            QAccessible::deleteAccessibleInterface(id);
    }
    ListBox *list() const { return static_cast<ListBox *>(widget()); }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    int childCount() const override { return list()->count(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= list()->count())
            return nullptr;
        while (m_lines.size() <= index)
            m_lines << QAccessible::registerAccessibleInterface(new AccessibleLine(list(), int(m_lines.size())));
        return QAccessible::accessibleInterface(m_lines.at(index));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < m_lines.size() && i < list()->count(); ++i)
            if (QAccessible::accessibleInterface(m_lines.at(i)) == child)
                return i;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QListWidgetItem *it = itemAtScreenPixel(QPoint(x, y));
        return it ? child(list()->row(it)) : nullptr;
    }

    // Read only, with no selection of its own; the caret sits on the line
    // the console keeps selected.
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return lineStart(list(), qMax(0, list()->currentRow())); }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override { return whole().mid(start, end - start); }
    using QAccessibleWidget::text;
    int characterCount() const override { return lineStart(list(), list()->count()); }
    QRect characterRect(int offset) const override
    {
        const QAccessibleInterface *line = child(rowAt(offset));
        return line ? line->rect() : QRect();
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QListWidgetItem *it = itemAtScreenPixel(point);
        return it ? lineStart(list(), list()->row(it)) : -1;
    }
    void scrollToSubstring(int start, int) override
    {
        if (QListWidgetItem *it = list()->item(rowAt(start)))
            list()->scrollToItem(it);
    }
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }

    // Tells of lines written together (an echo and its answer) at once.
    void notify(const QString &text);

private:
    const QListWidgetItem *itemAtScreenPixel(const QPoint &p) const
    {
        return list()->itemAt(list()->viewport()->mapFromGlobal(fromScreenPixels(p, list())));
    }
    QString whole() const
    {
        QString all;
        for (const QString &line : list()->lines())
            all += line + QLatin1Char('\n');
        return all;
    }
    int rowAt(int offset) const
    {
        int at = 0;
        for (int i = 0; i < list()->count(); ++i) {
            at += int(list()->List(i).size()) + 1;
            if (offset < at)
                return i;
        }
        return list()->count() - 1;
    }
    mutable QList<QAccessible::Id> m_lines;
    QList<QAccessible::Id> m_notices;
};

// Lines just written, told as one notification.  Orca 43 reads a text
// insertion only into what has the focus (the input line has it here) and,
// of several into one object, only the newest; what it reads whatever has
// the focus is a notification that shows.  Qt 6.4 sends no announcement,
// no live-region attributes, and a description change without its text.
class Notice : public QAccessibleInterface {
public:
    Notice(ListBox *list, const QString &text) : m_list(list), m_text(text) {}
    bool isValid() const override { return m_list; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    // Beside the list in its window, though no child there: it is gone
    // from the screen as soon as it is shown.
    QAccessibleInterface *parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list->window()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? m_text : QString(); }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        return m_list ? toScreenPixels(QRect(m_list->mapToGlobal(QPoint()), m_list->size()), m_list) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }

private:
    QPointer<ListBox> m_list;
    QString m_text;
};

void AccessibleOutput::notify(const QString &text)
{
    // A reader asks after the notice a while after it shows: the last few stay.
    while (m_notices.size() >= 16)
        QAccessible::deleteAccessibleInterface(m_notices.takeFirst());
    auto *notice = new Notice(list(), text);
    m_notices << QAccessible::registerAccessibleInterface(notice);
    QAccessibleEvent event(notice, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
}

// Lines are told as written in one go, by the event loop's turn: one text
// insertion for them all, as a reader under load (Orca past 50 events
// waiting) drops events, then the notification, without the blank lines
// that are there for the eye.
const char *const Unread = "syrelUnreadLines";
const char *const UnreadFrom = "syrelUnreadFrom";

void tellUnread(ListBox *list)
{
    const QStringList lines = list->property(Unread).toStringList();
    const int from = list->property(UnreadFrom).toInt();
    list->setProperty(Unread, QVariant());
    if (lines.isEmpty() || !QAccessible::isActive())
        return;
    QString text;
    QStringList said;
    for (const QString &line : lines) {
        text += line + QLatin1Char('\n');
        if (!line.trimmed().isEmpty())
            said << line;
    }
    QAccessibleTextInsertEvent event(list, from, text);
    QAccessible::updateAccessibility(&event);
    auto *out = dynamic_cast<AccessibleOutput *>(QAccessible::queryAccessibleInterface(list));
    if (out && !said.isEmpty())
        out->notify(said.join(QLatin1Char('\n')));
}

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("platform::FormWindow"))
        return new AccessibleForm(static_cast<QWidget *>(object));
    if (className == QLatin1String("platform::Image"))
        return new AccessibleImage(static_cast<Image *>(object));
    if (className == QLatin1String("platform::Label"))
        return new AccessibleLabel(static_cast<Label *>(object));
    if (className == QLatin1String("platform::ListBox"))
        return new AccessibleOutput(static_cast<ListBox *>(object));
    if (className == QLatin1String("platform::TextBox"))
        return new AccessibleInput(static_cast<TextBox *>(object));
    if (className == QLatin1String("platform::CommandButton"))
        return new AccessibleCommand(static_cast<CommandButton *>(object));
    if (className == QLatin1String("platform::ProgressBar"))
        return new AccessibleProgress(static_cast<ProgressBar *>(object));
    return nullptr;
}
}   // namespace

void leaveOutOfAccessibleTree(QWidget *w) { w->setProperty(LeftOut, true); }

void installAccessibility() { QAccessible::installFactory(factory); }

void announceLine(ListBox *list, int row)
{
    if (!QAccessible::isActive())
        return;
    const QVariant held = list->property(Unread);
    if (!held.isValid()) {
        list->setProperty(UnreadFrom, lineStart(list, row));
        const auto tell = [list] { tellUnread(list); };
        QMetaObject::invokeMethod(list, tell, Qt::QueuedConnection);
    }
    list->setProperty(Unread, held.toStringList() << list->List(row));
}

void announceCleared(ListBox *list, const QString &text)
{
    tellUnread(list);   // what was written before, first
    if (!QAccessible::isActive() || text.isEmpty())
        return;
    QAccessibleTextRemoveEvent event(list, 0, text);
    QAccessible::updateAccessibility(&event);
}

namespace {
// Before any window, so that none is ever described by Qt's defaults.
void installAtStart() { installAccessibility(); }
Q_CONSTRUCTOR_FUNCTION(installAtStart)
}   // namespace

}   // namespace platform
