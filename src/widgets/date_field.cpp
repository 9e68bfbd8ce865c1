/*
 * typed_dates reads typed text against the user's format, then fixed fallback patterns, and shows
 * dates through GlobalSettings. DateField is a line edit whose date is the parsed text bounded by
 * m_first and m_last. On editingFinished it checks the text through problem(), then marks the
 * field or rewrites its text in the format. F4, Alt+Down or the calendar action opens DatePicker,
 * and a chosen date is set and emitted as picked().
 */
#include "widgets/date_field.h"

#include "platform/clock.h"
#include "providers/global_settings.h"
#include "widgets/date_picker.h"
#include "widgets/field_marks.h"

#include <QAction>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <algorithm>

namespace typed_dates {

QStringList patterns(const QString& dateFormat)
{
    QStringList out;
    for (const QString& p : {dateFormat, QStringLiteral("dd/MM/yyyy"), QStringLiteral("d/M/yyyy"),
                             QStringLiteral("dd-MMM-yyyy"), QStringLiteral("yyyy-MM-dd")})
        if (!p.trimmed().isEmpty() && !out.contains(p))
            out << p;
    return out;
}

std::optional<QDate> parse(const QString& text, const QString& dateFormat)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The first pattern that reads wins, the user's own first. Under "MM/dd/yyyy", "03/04/2024" is
    // 4 March, never 3 April.
    for (const QString& pattern : patterns(dateFormat)) {
        // The offered patterns read the same way in Qt as in LDML, month names in English.
        const QDate d = QDate::fromString(t, pattern);
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

QString formsText(const QString& dateFormat)
{
    QStringList forms = patterns(dateFormat);
    if (forms.size() == 1)
        return forms.front();
    // Example: "d MMM yyyy" gives "d MMM yyyy, dd/MM/yyyy, d/M/yyyy, dd-MMM-yyyy or yyyy-MM-dd".
    const QString last = forms.takeLast();
    return forms.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

QString show(const QDate& date, const QString& dateFormat)
{
    // Only dateFormat is set on a fresh GlobalSettings; the date goes in as its midnight.
    GlobalSettings s;
    s.dateFormat = dateFormat;
    return s.formatDateTime(date.startOfDay());
}

} // namespace typed_dates

namespace {

// A small calendar for the field's trailing action.
QIcon calendarGlyph()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor purple(0x7B, 0x1F, 0xA2);
    p.setPen(QPen(purple, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(5, 7, 22, 20), 3, 3);
    p.fillRect(QRectF(5, 7, 22, 6), purple);
    p.drawLine(QPointF(11, 3), QPointF(11, 9));
    p.drawLine(QPointF(21, 3), QPointF(21, 9));
    p.setPen(Qt::NoPen);
    p.setBrush(purple);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawRect(QRectF(9 + col * 6, 16 + row * 5, 3, 3));
    return QIcon(pm);
}

} // namespace

DateField::DateField(const QString& dateFormat, QWidget* parent)
    : QLineEdit(parent)
    , m_format(dateFormat)
{
    QAction* calendar = addAction(calendarGlyph(), QLineEdit::TrailingPosition);
    calendar->setObjectName(QStringLiteral("pickDateAction"));
    calendar->setToolTip(QStringLiteral("Pick a date (F4)"));
    connect(calendar, &QAction::triggered, this, [this] { pick(); });
    connect(this, &QLineEdit::editingFinished, this, [this] { commit(); });
    setToolTip(QStringLiteral("Type a date as %1, or press F4 to pick one")
                   .arg(typed_dates::formsText(m_format)));
}

void DateField::setDateFormat(const QString& dateFormat)
{
    const std::optional<QDate> d = date();
    m_format = dateFormat;
    setToolTip(QStringLiteral("Type a date as %1, or press F4 to pick one")
                   .arg(typed_dates::formsText(m_format)));
    // A date already read is shown in the new format; a text that is none stays as typed.
    if (d)
        setDate(d);
}

void DateField::setRange(QDate first, QDate last)
{
    m_first = first;
    m_last = last;
}

void DateField::setDate(const std::optional<QDate>& date)
{
    // An empty or invalid date clears the text. The cursor goes to 0 so a long date shows its
    // start.
    setText(date && date->isValid() ? typed_dates::show(*date, m_format) : QString());
    setCursorPosition(0);
}

std::optional<QDate> DateField::date() const
{
    const std::optional<QDate> d = typed_dates::parse(text(), m_format);
    // A readable date outside the range counts as no date, like unreadable text.
    if (!d || *d < m_first || *d > m_last)
        return std::nullopt;
    return d;
}

QString DateField::isoText() const
{
    const std::optional<QDate> d = date();
    return d ? d->toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// Checks in order: empty (accepted when optional), unreadable, then outside the range. The range
// message shows both ends in the field's format.
std::optional<QString> DateField::problem(const QString& label) const
{
    if (text().trimmed().isEmpty()) {
        if (m_optional)
            return std::nullopt;
        return QStringLiteral("Please enter the %1 as %2.")
            .arg(label.toLower(), typed_dates::formsText(m_format));
    }
    const std::optional<QDate> d = typed_dates::parse(text(), m_format);
    if (!d)
        return QStringLiteral("%1 \"%2\" is not a real date. Please enter it as %3.")
            .arg(label, text().trimmed(), typed_dates::formsText(m_format));
    if (*d < m_first || *d > m_last)
        return QStringLiteral("%1 must lie between %2 and %3.")
            .arg(label, typed_dates::show(m_first, m_format), typed_dates::show(m_last, m_format));
    return std::nullopt;
}

bool DateField::commit()
{
    if (const auto why = problem()) {
        // Marked without taking the focus back: the user may be on the way elsewhere.
        field_marks::mark(this, *why, false);
        return false;
    }
    field_marks::clear(this);
    // Rewrites only when the text differs from the format. With "dd/MM/yyyy", "1/2/2024" becomes
    // "01/02/2024".
    if (const std::optional<QDate> d = date()) {
        const QString shown = typed_dates::show(*d, m_format);
        if (shown != text())
            setDate(d);
    }
    return true;
}

void DateField::keyPressEvent(QKeyEvent* event)
{
    // The key is accepted so the line edit never acts on it.
    if (event->key() == Qt::Key_F4 ||
        (event->key() == Qt::Key_Down && event->modifiers().testFlag(Qt::AltModifier))) {
        pick();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

QCoro::Task<> DateField::pick()
{
    // A second request is dropped while a picker is open. m_picking is reset only if the field
    // outlives the wait.
    if (m_picking)
        co_return;
    m_picking = true;
    QPointer<DateField> self(this);
    // Starts at m_pickerStart or today; a readable typed date takes over unless m_alwaysAtStart.
    QDate initial = m_pickerStart.isValid() ? m_pickerStart : Clock::current().today();
    if (!m_alwaysAtStart)
        if (const std::optional<QDate> d = typed_dates::parse(text(), m_format))
            initial = *d;
    const QDate first =
        m_pickerFirst.isValid() ? std::clamp(m_pickerFirst, m_first, m_last) : m_first;
    // A date outside the range would leave nothing selectable; start at the edge.
    initial = std::clamp(initial, first, m_last);
    auto picking = DatePicker::current().pick(this, initial, first, m_last, m_format);
    const std::optional<QDate> chosen = co_await picking;
    // The field may have been destroyed while the picker was open; then no member is touched.
    if (!self)
        co_return;
    m_picking = false;
    if (!chosen)
        co_return;
    setDate(*chosen);
    field_marks::clear(this);
    emit picked(*chosen);
}
