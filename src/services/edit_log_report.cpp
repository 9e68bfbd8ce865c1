// The Edit Log report: the entries of the edit log written in a period, for the auditor.
#include "books/log_texts.h"
#include "services/pdf_helper.h"
#include "services/report_figures.h"
#include "services/report_service.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <memory>

using namespace report_colors;

// Produces the Edit Log PDF. The period bounds for the log filter are taken from local day starts
// converted to UTC, and each log entry is laid out as one or more table rows, one for each field
// change. EditLogBody pulls entries lazily from the LogEntries source on each body call and keeps
// the current entry and field position between calls. editLogDocument sizes the columns from the
// header texts and the largest entry number, and puts a caption on page 1. When the period has no
// entries, the table header is left out and the body prints one notice instead.
QString logDayStartUtc(const QDate& day)
{
    return QDateTime(day, QTime(0, 0)).toUTC().toString(Qt::ISODateWithMs);
}

edit_log::Filter logPeriod(const QDate& first, const QDate& last)
{
    edit_log::Filter f;
    f.fromUtc = logDayStartUtc(first);
    // The end is the start of the day after last, so every moment of the last day lies before it.
    f.toUtc = logDayStartUtc(last.addDays(1));
    return f;
}

QString logTimeText(const GlobalSettings& settings, const QString& changedAtUtc)
{
    QDateTime at = QDateTime::fromString(changedAtUtc, Qt::ISODateWithMs);
    // A timestamp that does not parse is shown as stored instead of being dropped.
    if (!at.isValid())
        return changedAtUtc;
    // Converted to local time, then shown as the settings' date and time text followed by the time
    // to the second.
    at = at.toLocalTime();
    return settings.formatDateTime(at) + QLatin1Char(' ') + at.toString(QStringLiteral("HH:mm:ss"));
}

QString logRecordText(const edit_log::Entry& e)
{
    // Falls back to the record id when the entry has no label.
    return e.label.isEmpty() ? e.recordId : e.label;
}

namespace {

// The time on one line, and room for "Voucher corrected" and "workbookSha256".
const std::vector<int> kLogFlex{3, 10, 9, 10, 7, 11, 11, 8};
// The entry's number, never broken over lines.
const std::vector<bool> kLogFigures{true, false, false, false, false, false, false, false};
const QMarginsF kLogMargins(24, 24, 24, 24);

QStringList logHeaders()
{
    return {QStringLiteral("No."),    QStringLiteral("Time"),  QStringLiteral("Operation"),
            QStringLiteral("Record"), QStringLiteral("Field"), QStringLiteral("Before"),
            QStringLiteral("After"),  QStringLiteral("Source")};
}

// Each entry as rows: the first names the entry and holds its first field, the others hold one
// field each. An entry's rows share a shade, so where one ends and the next begins is plain.
class EditLogBody {
public:
    EditLogBody(LogEntries entries, GlobalSettings s, std::vector<int> flex)
        : m_entries(std::move(entries))
        , m_s(std::move(s))
        , m_flex(std::move(flex))
    {
    }

    BlockPtr next()
    {
        // Moves to the next entry when none is held or every row of the current one has been
        // produced. The max(1, …) gives an entry with no field changes one row anyway.
        if (!m_entry || m_field >= std::max<size_t>(1, m_fields.size())) {
            m_entry = m_entries();
            if (!m_entry) {
                // m_saidEmpty makes the notice appear only once. After it, and after the last
                // entry, next returns nullptr, which ends the body.
                if (m_shown == 0 && !m_saidEmpty) {
                    m_saidEmpty = true;
                    return std::make_unique<TextBlock>(
                        QStringLiteral("No entry of the edit log was written in this period."),
                        pdfStyle(ink, 11), TextBlock::Placement::Left, Insets{0, 12, 0, 12});
                }
                return nullptr;
            }
            // m_shown counts entries, not rows, so all rows of one entry share the same shade
            // index.
            ++m_shown;
            m_fields = books::fieldChanges(m_entry->changes);
            m_field = 0;
        }
        const edit_log::Entry& e = *m_entry;
        const bool first = m_field == 0;
        QStringList cells;
        // Only the first row of an entry carries its number, time, operation and record; later
        // rows leave those four cells empty.
        if (first)
            cells << QString::number(e.number) << logTimeText(m_s, e.changedAt) << e.operation
                  << logRecordText(e);
        else
            cells << QString() << QString() << QString() << QString();
        // There is one colour per column. Indices 5 and 6 are Before and After, and they turn red
        // and green only when the field actually changed.
        std::vector<std::optional<QColor>> colors(8, ink);
        if (m_field < m_fields.size()) {
            const books::FieldChange& f = m_fields[m_field];
            cells << f.field << f.before << f.after;
            if (f.changed) {
                colors[5] = expenseRed;
                colors[6] = incomeGreen;
            }
        } else {
            cells << QString() << QString() << QString();
        }
        // Every row has eight cells: four for the entry, three for the field and one for the
        // source, which only the first row fills.
        cells << (first ? e.source : QString());
        ++m_field;
        const Qt::Alignment L = Qt::AlignLeft, R = Qt::AlignRight;
        return PdfHelper::dataRow(
            cells, int(m_shown), m_flex,
            // The source at the right, under its header as the kit sets the last one.
            {.aligns = {R, L, L, L, L, L, L, R}, .cellColors = std::move(colors)});
    }

private:
    LogEntries m_entries;
    GlobalSettings m_s;
    std::vector<int> m_flex;
    std::optional<edit_log::Entry> m_entry;
    std::vector<books::FieldChange> m_fields;
    size_t m_field = 0;
    qint64 m_shown = 0;
    bool m_saidEmpty = false;
};

} // namespace

PdfDocument editLogDocument(const EditLogStart& start, LogEntries entries, const GlobalSettings& s)
{
    const QString org = s.orgName, period = ReportService::_periodLabel(s);
    const QStringList headers = logHeaders();
    // The weights start from kLogFlex and are widened to fit the header texts and, for the number
    // column, the text of the largest entry number. The width passed is kA4Height less the side
    // margins.
    const std::vector<int> flex =
        PdfHelper::columnWeights(kLogFlex, headers, kLogFigures, QString::number(start.lastNumber),
                                 kA4Height - kLogMargins.left() - kLogMargins.right());
    const std::vector<double> weights(flex.begin(), flex.end());
    const qint64 count = start.entries;
    // The caption is singular only for exactly one entry; for example, 3 gives "3 entries written
    // in this period, oldest first.".
    const QString caption =
        count == 1 ? QStringLiteral("1 entry written in this period, oldest first.")
                   : QStringLiteral("%1 entries written in this period, oldest first.").arg(count);
    PdfDocument doc;
    doc.title = QStringLiteral("Edit Log");
    doc.format.margins = kLogMargins; // turned by its definition
    doc.header = [=](int page) {
        std::vector<BlockPtr> h;
        h.push_back(PdfHelper::reportHeader(org, period, QStringLiteral("Edit Log")));
        // With no entries, each page shows only the report header, without the caption or the
        // table header.
        if (count == 0)
            return h;
        if (page == 1)
            h.push_back(std::make_unique<TextBlock>(
                caption, pdfStyle(captionGrey, 9), TextBlock::Placement::Left, Insets{0, 0, 0, 6}));
        h.push_back(PdfHelper::tableHeader(headers, weights));
        return h;
    };
    // The body is held by a shared_ptr so the copyable body function can carry it, and its
    // position survives between calls.
    auto body = std::make_shared<EditLogBody>(std::move(entries), s, flex);
    doc.body = [body] { return body->next(); };
    return doc;
}
