/*
 * Builds the organisation particulars page as a two-page stack: a message label first, then a
 * scrolling form with one field per entry of books::organisation::particulars(). The constructor
 * builds both pages and starts load(), which reads the stored particulars from the books, fills
 * the fields and switches the stack to the form; until then only "Loading…" or a read error shows.
 * m_fields keeps the order of particulars(), so field(), load(), formValues(), particulars() and
 * save() all pair field i with particular i. save() checks every field, writes all of them as one
 * operation of the books, then records the values as opened and closes the page.
 */
#include "screens/organisation_screen.h"

#include "providers/app_scope.h"
#include "widgets/centred_page.h"
#include "widgets/field_marks.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

using books::organisation::Particular;

// "org.tax_id" → "orgTaxIdField".
QString fieldName(const char* key)
{
    // Builds a camel-case name from a dotted key: each '.' or '_' is dropped and the next
    // character is upper-cased. For example, "org.tax_id" gives "org", then "T" and "ax", then "I"
    // and "d", and finally "Field" is appended.
    QString out;
    bool upper = false;
    for (const char* c = key; *c; ++c) {
        if (*c == '.' || *c == '_') {
            upper = true;
            continue;
        }
        out += upper ? QChar(QLatin1Char(*c)).toUpper() : QChar(QLatin1Char(*c));
        upper = false;
    }
    return out + QStringLiteral("Field");
}

// buildForm only ever makes QLineEdit or QPlainTextEdit fields, so anything that is not a line
// edit is cast to a plain text edit without a check.
QString textOf(const QWidget* field)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text();
    return static_cast<const QPlainTextEdit*>(field)->toPlainText();
}

// Follows the same two-kind rule as textOf; any other widget type would be cast wrongly.
void setTextOf(QWidget* field, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->setText(text);
    else
        static_cast<QPlainTextEdit*>(field)->setPlainText(text);
}

// Only the address, registration and note particulars get a fixed hint; any other particular gets
// an empty placeholder.
QString placeholderOf(const Particular& p)
{
    const QString key = QLatin1String(p.key);
    if (key == QLatin1String(books::organisation::kAddress))
        return QStringLiteral("Street, town and postcode, one line each");
    if (key == QLatin1String(books::organisation::kRegistration))
        return QStringLiteral("Registration number; approval under section 80G and its validity");
    if (key == QLatin1String(books::organisation::kNote))
        return QStringLiteral("Printed under every receipt");
    return {};
}

} // namespace

OrganisationScreen::OrganisationScreen(ScreenContext ctx, QWidget* parent)
    : ScreenPage(ctx.navigator, QStringLiteral("Organisation & Receipts"), parent)
    , m_scope(ctx.scope)
{
    // The message must be added at index 0 and the form at index 1, because load() switches to
    // index 1 once the fields are filled.
    setObjectName(QStringLiteral("organisationScreen"));
    auto* col = bodyColumn();
    m_stack = new QStackedWidget(body());
    col->addWidget(m_stack);
    m_message = new QLabel(QStringLiteral("Loading…"), m_stack);
    m_message->setObjectName(QStringLiteral("organisationMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_stack->addWidget(m_message);
    m_stack->addWidget(buildForm());
    // The returned task is not awaited. The page shows the message until the books answer, and
    // m_loaded stays false until then.
    load();
}

QWidget* OrganisationScreen::buildForm()
{
    const CentredPage page =
        centredScrollingPage(m_stack, QStringLiteral("organisationForm"), 720, 6);
    QWidget* content = page.content;
    QVBoxLayout* form = page.column;

    auto* intro = new QLabel(
        QStringLiteral("What every receipt and donation statement prints about the organisation. "
                       "Kept in the books, so it travels with the backup workbook and the copies."),
        content);
    intro->setWordWrap(true);
    intro->setStyleSheet(QStringLiteral("color: #616161;"));
    form->addWidget(intro);
    form->addSpacing(6);

    // The settings are read once, while the form is built. The two currency-name placeholders show
    // the names that the current currency symbol would give.
    const GlobalSettings settings = m_scope.settings();
    const auto [major, minor] = books::organisation::defaultCurrencyNames(settings.currencySymbol);
    QWidget* previous = nullptr;
    QHBoxLayout* pair = nullptr;
    for (const Particular& p : books::organisation::particulars()) {
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        auto* label = new QLabel(QLatin1String(p.label), content);
        label->setStyleSheet(QStringLiteral("font-weight: 600; color: #424242;"));
        box->addWidget(label);
        QWidget* field;
        if (p.multiLine()) {
            auto* edit = new QPlainTextEdit(content);
            edit->setTabChangesFocus(true);
            edit->setPlaceholderText(placeholderOf(p));
            // Room for the lines allowed and a wrapped one or two.
            const int lines = p.maxLines > 1 ? p.maxLines + 2 : 4;
            // The height is the number of lines times the line spacing, plus 14 px. For example,
            // maxLines 3 gives 5 line spacings plus 14.
            edit->setFixedHeight(edit->fontMetrics().lineSpacing() * lines + 14);
            field = edit;
        } else {
            auto* edit = new QLineEdit(content);
            // This is only the typing limit. load() may widen it so that a longer stored text
            // fits.
            edit->setMaxLength(p.limit);
            const QString key = QLatin1String(p.key);
            if (key == QLatin1String(books::organisation::kCurrencyMajor))
                edit->setPlaceholderText(major);
            else if (key == QLatin1String(books::organisation::kCurrencyMinor))
                edit->setPlaceholderText(minor);
            field = edit;
        }
        // Gives each field a name such as "orgTaxIdField". field() itself looks fields up by their
        // index, not by this name.
        field->setObjectName(fieldName(p.key));
        field->setAccessibleName(QLatin1String(p.label));
        label->setBuddy(field);
        box->addWidget(field);
        // Pushing in loop order keeps m_fields aligned with particulars(), which every other
        // method relies on.
        m_fields.push_back(field);
        if (previous)
            QWidget::setTabOrder(previous, field);
        previous = field;
        // Short fields two to a row; texts of several lines take the width.
        if (p.multiLine()) {
            pair = nullptr;
            form->addLayout(box);
        } else if (pair) {
            pair->addLayout(box, 1);
            pair = nullptr;
        } else {
            pair = new QHBoxLayout;
            pair->setSpacing(16);
            pair->addLayout(box, 1);
            form->addLayout(pair);
        }
    }
    auto* hint = new QLabel(QStringLiteral("Leave the currency's names empty to take those of the "
                                           "currency symbol."),
                            content);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #757575; font-size: 12px;"));
    form->addWidget(hint);
    form->addSpacing(12);

    auto* saveButton = new QPushButton(QStringLiteral("SAVE PARTICULARS"), content);
    saveButton->setObjectName(QStringLiteral("saveParticularsButton"));
    saveButton->setMinimumHeight(44);
    saveButton->setStyleSheet(theme::filledButtonStyle(theme::primary));
    // save() returns a task that is not kept. The coroutine runs until its first co_await and
    // resumes when the books answer.
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    QWidget::setTabOrder(previous, saveButton);
    form->addWidget(saveButton);
    form->addStretch(1);
    // The scroll area, not its content, becomes the stack's page.
    return page.scroll;
}

// Does a linear search over particulars() and returns the field at the matching index. An unknown
// key gives nullptr.
QWidget* OrganisationScreen::field(const char* key) const
{
    const auto all = books::organisation::particulars();
    for (size_t i = 0; i < all.size(); ++i) {
        if (qstrcmp(all[i].key, key) == 0)
            return m_fields[i];
    }
    return nullptr;
}

QCoro::Task<> OrganisationScreen::load()
{
    // If the page is destroyed while the read is awaited, self becomes null and no member is
    // touched afterwards.
    QPointer<OrganisationScreen> self(this);
    books::OrganisationParticulars stored;
    try {
        // Without a symbol: the names as stored, the defaults shown as placeholders.
        auto reading = books::organisation::readFrom(m_scope.books(), QString());
        stored = co_await reading;
    } catch (const std::exception& e) {
        if (self)
            m_message->setText(QStringLiteral("The particulars could not be read: %1")
                                   .arg(QString::fromUtf8(e.what())));
        co_return;
    }
    if (!self)
        co_return;
    const auto all = books::organisation::particulars();
    for (size_t i = 0; i < all.size(); ++i) {
        // Each particular holds a pointer to the member of OrganisationParticulars that it is kept
        // in. particulars() writes through the same pointers.
        const QString value = stored.*all[i].field;
        // A stored text longer than can be typed here is still shown whole, never cut.
        if (auto* line = qobject_cast<QLineEdit*>(m_fields[i]))
            line->setMaxLength(std::max(int(all[i].limit), int(value.size())));
        setTextOf(m_fields[i], value);
    }
    // The snapshot is taken after filling, so an untouched form compares equal and
    // hasUnsavedChanges() is false.
    m_opened = formValues();
    m_loaded = true;
    m_stack->setCurrentIndex(1);
    // Assumes at least one particular, since the first field takes focus.
    m_fields.front()->setFocus(Qt::OtherFocusReason);
    emit loaded();
}

QStringList OrganisationScreen::formValues() const
{
    QStringList values;
    for (const QWidget* f : m_fields)
        values << textOf(f);
    return values;
}

books::OrganisationParticulars OrganisationScreen::particulars() const
{
    books::OrganisationParticulars out;
    const auto all = books::organisation::particulars();
    for (size_t i = 0; i < all.size(); ++i)
        out.*all[i].field = textOf(m_fields[i]);
    return out;
}

bool OrganisationScreen::hasUnsavedChanges() const
{
    // Before load finishes, or when it failed, this never reports changes, so leaving the page
    // does not ask.
    return m_loaded && formValues() != m_opened;
}

QCoro::Task<> OrganisationScreen::save()
{
    // Ignores a click before the particulars are loaded, and a second click while a save is still
    // awaited.
    if (!m_loaded || m_saving)
        co_return;
    // Each field's problem at the field, before the books are asked.
    const auto all = books::organisation::particulars();
    for (size_t i = 0; i < all.size(); ++i) {
        // Stops at the first field with a problem: that field is marked and the message shown, and
        // later fields are not checked in this pass.
        const auto checked = books::organisation::check(all[i], textOf(m_fields[i]));
        if (!checked.problem.isEmpty()) {
            showSnack(this, checked.problem);
            field_marks::mark(m_fields[i], checked.problem);
            co_return;
        }
    }
    QPointer<OrganisationScreen> self(this);
    // m_saving is set before the await and cleared only if the page still exists afterwards.
    m_saving = true;
    books::Outcome outcome;
    try {
        auto saving =
            books::organisation::save(m_scope.books(), particulars(), books::Source::settings());
        outcome = co_await saving;
    } catch (const std::exception& e) {
        // A thrown error becomes a refused Outcome, so one path below reports both kinds of
        // failure.
        outcome = books::Outcome::refused(books::Outcome::Status::Invalid,
                                          QStringLiteral("The particulars could not be saved: %1")
                                              .arg(QString::fromUtf8(e.what())));
    }
    if (!self)
        co_return;
    // On a refusal the fields keep their text and the page stays open, so the user can correct and
    // save again.
    m_saving = false;
    if (!outcome.ok()) {
        showSnack(this, outcome.message);
        co_return;
    }
    showSnack(this, QStringLiteral("Organisation particulars saved."), theme::successGreen);
    // Taking the snapshot before close() means the close finds no unsaved changes and does not
    // ask.
    m_opened = formValues();
    close();
}
