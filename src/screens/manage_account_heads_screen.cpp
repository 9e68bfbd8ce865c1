/*
 * Lists account heads in two banded sections, Income then Expense, with a search box, per-row edit
 * and delete actions and a History item on right-click. The screen loads the heads through a books
 * job after its first frame and keeps them in m_allHeads. applyFilter then derives, from that list
 * and the search text, the shown heads, the count line, the model's lines and the spans of the
 * section bands. Adding or editing goes through HeadForm and saveForm, which asks before keeping a
 * duplicate name; deleting asks for confirmation, and both reload the list on success. Each
 * coroutine holds a QPointer to the screen and stops if the screen is gone after an await.
 */
#include "screens/manage_account_heads_screen.h"

#include "books/masters.h"
#include "books/reads.h"
#include "database/field_limits.h"
#include "providers/app_scope.h"
#include "screens/add_head_dialog.h"
#include "screens/masters_await.h"
#include "screens/registers_table.h"
#include "widgets/app_bar.h"
#include "widgets/badge_delegate.h"
#include "widgets/dialogs.h"
#include "widgets/field_marks.h"
#include "widgets/flex_table_view.h"
#include "widgets/form_checks.h"
#include "widgets/form_dialog.h"
#include "widgets/glyph_icons.h"
#include "widgets/page_navigator.h"
#include "widgets/row_actions_delegate.h"
#include "widgets/row_menu.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Compared exactly against stored categories; a head whose category is neither string gets no line
// in the model.
const QString kIncome = QStringLiteral("Income");
const QString kExpense = QStringLiteral("Expense");
const QColor kIncomeDot{0x43, 0xA0, 0x47};
const QColor kExpenseDot{0xE5, 0x39, 0x35};
const QColor kOddLine{0xFA, 0xFA, 0xFA};
const QColor kChip{0xEE, 0xEE, 0xEE};
const QColor kChipText{0x61, 0x61, 0x61};

// The first column: a section's band (spanning the line) or a head's coloured dot.
class HeadLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A section line paints a 10% tint of its colour across the spanned row, a 4 × 16 px rounded
    // bar and the bold, letter-spaced label 26 px in. A head line keeps the table's cell
    // background and draws a dot of radius 4 at the cell's centre.
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (index.data(AccountHeadsModel::IsSectionRole).toBool()) {
            const QColor color = index.data(AccountHeadsModel::SectionColorRole).value<QColor>();
            QColor band = color;
            band.setAlphaF(0.10f);
            p->fillRect(option.rect, band);
            const QRect bar(option.rect.left() + 12, option.rect.center().y() - 7, 4, 16);
            p->setPen(Qt::NoPen);
            p->setBrush(color);
            p->drawRoundedRect(bar, 2, 2);
            QFont f = option.font;
            f.setPixelSize(14);
            f.setBold(true);
            f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
            p->setFont(f);
            p->setPen(color);
            p->drawText(option.rect.adjusted(26, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                        index.data(Qt::DisplayRole).toString());
        } else {
            FlexTableView::paintCellBackground(p, option, index);
            p->setPen(Qt::NoPen);
            p->setBrush(index.data(Qt::DecorationRole).value<QColor>());
            p->drawEllipse(QPointF(option.rect.center()) + QPointF(0.5, 0.5), 4, 4);
        }
        p->restore();
    }
};

} // namespace

// A case-insensitive substring match on name or category; an empty query returns a full copy. The
// query "in" matches a head named "Interest Income" and every head whose category is Income.
std::vector<AccountHead> filterAccountHeads(const std::vector<AccountHead>& heads,
                                            const QString& query) {
    const QString q = query.toLower();
    if (q.isEmpty())
        return heads;
    std::vector<AccountHead> shown;
    for (const AccountHead& h : heads) {
        if (h.headName.toLower().contains(q) || h.category.toLower().contains(q))
            shown.push_back(h);
    }
    return shown;
}

// Gives "1 head found" for one result while searching and "12 heads total" for twelve without a
// search.
QString accountHeadsCountLine(int shown, bool searching) {
    return QStringLiteral("%1 head%2 %3")
        .arg(shown)
        .arg(shown == 1 ? QString() : QStringLiteral("s"))
        .arg(searching ? QStringLiteral("found") : QStringLiteral("total"));
}

// ---- model ----

void AccountHeadsModel::setHeads(const std::vector<AccountHead>& shown) {
    // Rebuilds the flat line list one category at a time: a section line before that category's
    // first matching head, then its heads in the order given. A category with no heads gets no
    // section line.
    beginResetModel();
    m_lines.clear();
    struct Section {
        // Refers to the file-level constants, which outlive the loop.
        const QString& category;
        const char* label;
        QColor color;
    };
    for (const Section& s : {Section{kIncome, "INCOME", theme::incomeGreen},
                             Section{kExpense, "EXPENSE", theme::expenseRed}}) {
        int position = 0;
        for (const AccountHead& h : shown) {
            if (h.category != s.category)
                continue;
            if (position == 0)
                m_lines.push_back(
                    {.isSection = true, .label = QString::fromLatin1(s.label), .color = s.color});
            // position restarts at 0 in each section, so the striping starts afresh under each
            // band.
            m_lines.push_back({.head = h, .position = position++});
        }
    }
    endResetModel();
}

// A section line answers only in the first column, which the screen spans across the row; a head
// line answers per column.
QVariant AccountHeadsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Line& l = line(index.row());
    // Answered first and for every column, so delegates and the screen can tell a band from a head
    // at any cell.
    if (role == IsSectionRole)
        return l.isSection;
    if (l.isSection) {
        if (index.column() != DotColumn)
            return {};
        if (role == Qt::DisplayRole)
            return l.label;
        if (role == SectionColorRole)
            return l.color;
        return {};
    }
    if (role == Qt::BackgroundRole)
        return QBrush(l.position % 2 == 0 ? kOddLine : QColor(Qt::white));
    switch (index.column()) {
    case DotColumn:
        if (role == Qt::DecorationRole)
            return l.head.category == kIncome ? kIncomeDot : kExpenseDot;
        break;
    case NameColumn:
        // A long name is cut with "…"; the tooltip has all of it.
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return l.head.headName;
        if (role == Qt::FontRole) {
            QFont f;
            f.setPixelSize(14);
            f.setWeight(QFont::Medium);
            return f;
        }
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignVCenter | Qt::AlignLeft);
        break;
    case SequenceColumn:
        if (role == Qt::DisplayRole)
            return QStringLiteral("seq: %1").arg(l.head.sequence);
        if (role == BadgeDelegate::FillRole)
            return kChip;
        if (role == Qt::ForegroundRole)
            return kChipText;
        break;
    default:
        break;
    }
    return {};
}

// ---- form dialog ----

// The add / edit form. A stored category other than "Income" or "Expense" (a workbook import can
// bring one) is shown as the drop-down's placeholder with nothing chosen, and saved back as it was
// unless the user picks one of the two.
class ManageAccountHeadsScreen::HeadForm : public ::FormDialog {
public:
    // The title and the button text depend on whether an existing head was given. The stored
    // category is kept so chosenCategory can return it while the drop-down has no selection.
    HeadForm(const std::optional<AccountHead>& existing, QWidget* parent)
        : ::FormDialog(existing ? QStringLiteral("Edit Account Head")
                                : QStringLiteral("Add Account Head"),
                       existing ? QStringLiteral("Update") : QStringLiteral("Add"), parent)
        , existing(existing) {
        setObjectName(QStringLiteral("accountHeadForm"));
        setFixedWidth(380);
        name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("headNameField"));
        category = new QComboBox(this);
        category->setObjectName(QStringLiteral("categoryField"));
        category->addItems({kIncome, kExpense});
        sequence = new QLineEdit(this);
        sequence->setObjectName(QStringLiteral("sequenceField"));
        sequence->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        if (existing) {
            name->setText(existing->headName);
            storedCategory = existing->category;
            const int at = category->findText(existing->category);
            // findText gives -1 for an unknown category; setting index -1 leaves nothing chosen,
            // so the placeholder shows the stored value.
            if (at < 0)
                category->setPlaceholderText(existing->category);
            category->setCurrentIndex(at);
            sequence->setText(QString::number(existing->sequence));
        } else {
            // A new head starts as Income with sequence "0".
            category->setCurrentIndex(0);
            sequence->setText(QStringLiteral("0"));
        }
        // Typing is capped at the stored field limits, so the text cannot outgrow its column.
        form_checks::limitLength(name, FieldLimits::kMaxName);
        form_checks::limitLength(sequence, FieldLimits::kMaxShortText);
        addField(QStringLiteral("Account Head Name *"), name);
        addField(QStringLiteral("Category"), category);
        addField(QStringLiteral("Display Sequence (0 = default)"), sequence);
    }

    QString chosenCategory() const {
        // The index is below 0 when an unknown stored category was left untouched; then the stored
        // text is returned unchanged.
        return category->currentIndex() < 0 ? storedCategory : category->currentText();
    }

    std::optional<AccountHead> existing;
    QString storedCategory;
    QLineEdit* name;
    QComboBox* category;
    QLineEdit* sequence;
};

// ---- screen ----

ManageAccountHeadsScreen::ManageAccountHeadsScreen(ScreenContext ctx, QWidget* parent)
    : ScreenPage(ctx.navigator, QStringLiteral("Edit Account Heads"), parent)
    , m_scope(ctx.scope) {
    // From top to bottom: the app bar's Add action, the search box, the count line with an add
    // button, a divider, and a stack holding either the empty-register prompt or the table. Every
    // add entry point opens the same form.
    setObjectName(QStringLiteral("manageAccountHeadsScreen"));
    auto* add = appBar()->addTextAction(QStringLiteral("Add"), QStringLiteral("appBarAddButton"));
    add->setIcon(glyph::plusIcon(Qt::white));
    connect(add, &QPushButton::clicked, this, [this] { openForm(); });

    auto* col = bodyColumn({}, 0);

    auto* top = new QVBoxLayout;
    top->setContentsMargins(12, 12, 12, 4);
    top->setSpacing(6);
    m_search = new QLineEdit(body());
    m_search->setAccessibleName(QStringLiteral("Search account heads"));
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(QStringLiteral("Search by name or category…"));
    m_search->addAction(glyph::searchIcon(theme::grey), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    top->addWidget(m_search);

    auto* countRow = new QHBoxLayout;
    m_countLine = new QLabel(body());
    m_countLine->setObjectName(QStringLiteral("countLine"));
    m_countLine->setStyleSheet(QStringLiteral("color: grey; font-size: 13px;"));
    countRow->addWidget(m_countLine, 1);
    QPushButton* addNew = register_table::addNewButton(body());
    connect(addNew, &QPushButton::clicked, this, [this] { openForm(); });
    countRow->addWidget(addNew);
    top->addLayout(countRow);
    col->addLayout(top);

    col->addWidget(register_table::divider(body()));

    m_bodyStack = new QStackedWidget(body());
    m_bodyStack->setObjectName(QStringLiteral("bodyStack"));
    col->addWidget(m_bodyStack, 1);

    m_emptyRegister = new QWidget(m_bodyStack);
    m_emptyRegister->setObjectName(QStringLiteral("emptyRegister"));
    auto* emptyCol = new QVBoxLayout(m_emptyRegister);
    emptyCol->addStretch(1);
    auto* none = new QLabel(QStringLiteral("No account heads yet."), m_emptyRegister);
    none->setObjectName(QStringLiteral("noHeadsText"));
    none->setAlignment(Qt::AlignCenter);
    none->setStyleSheet(QStringLiteral("color: grey; font-size: 15px;"));
    emptyCol->addWidget(none);
    auto* first = new QPushButton(QStringLiteral("Add Account Head"), m_emptyRegister);
    first->setObjectName(QStringLiteral("addFirstHeadButton"));
    first->setIcon(glyph::plusIcon(Qt::white));
    first->setStyleSheet(theme::filledButtonStyle(theme::deepPurple));
    connect(first, &QPushButton::clicked, this, [this] { openForm(); });
    emptyCol->addWidget(first, 0, Qt::AlignHCenter);
    emptyCol->addStretch(1);
    m_bodyStack->addWidget(m_emptyRegister);

    m_model = new AccountHeadsModel(this);
    m_table = new FlexTableView(m_bodyStack);
    m_table->setObjectName(QStringLiteral("headsTable"));
    m_table->setAccessibleName(QStringLiteral("Account heads"));
    m_table->setModel(m_model);
    m_table->setEmptyText(QStringLiteral("No account heads match your search."));
    m_table->setColumnWidth(AccountHeadsModel::DotColumn, 30);
    m_table->setColumnWidth(AccountHeadsModel::SequenceColumn, 96);
    m_table->setColumnWidth(AccountHeadsModel::ActionsColumn, 84);
    // Only the name column stretches; the dot, sequence and actions columns keep the widths set
    // above.
    m_table->setColumnFlex({0, 1, 0, 0});
    m_table->setItemDelegateForColumn(AccountHeadsModel::DotColumn, new HeadLineDelegate(m_table));
    m_table->setItemDelegateForColumn(AccountHeadsModel::SequenceColumn,
                                      new BadgeDelegate(10, m_table));
    auto* actions = new RowActionsDelegate(true, m_table);
    m_table->setItemDelegateForColumn(AccountHeadsModel::ActionsColumn, actions);
    // Turns an index into the head on that line, or nothing for an invalid index or a section
    // band, so edit, delete and history ignore bands.
    auto headAt = [this](const QModelIndex& index) -> std::optional<AccountHead> {
        if (!index.isValid() || m_model->line(index.row()).isSection)
            return std::nullopt;
        return m_model->line(index.row()).head;
    };
    auto editAt = [this, headAt](const QModelIndex& i) {
        if (auto h = headAt(i))
            openForm(*h);
    };
    auto deleteAt = [this, headAt](const QModelIndex& i) {
        if (auto h = headAt(i))
            deleteHead(*h);
    };
    connect(actions, &RowActionsDelegate::editRequested, this, editAt);
    connect(actions, &RowActionsDelegate::deleteRequested, this, deleteAt);
    connect(m_table, &QAbstractItemView::doubleClicked, this, editAt);
    connect(m_table, &FlexTableView::editKeyPressed, this, editAt);
    connect(m_table, &FlexTableView::deleteKeyPressed, this, deleteAt);
    // A right-click on a head offers its history in the edit log.
    auto* rowMenu = new RowMenu(m_table);
    // ctx is captured by value so the history screen can still be built after the constructor
    // returns.
    rowMenu->add({QStringLiteral("History"), QStringLiteral("historyRowAction"),
                  [this, headAt, ctx](int row) {
                      if (auto h = headAt(m_table->model()->index(row, 0)))
                          navigator().push(createHistoryScreen(ctx, h->id, h->headName));
                  },
                  {}});
    m_bodyStack->addWidget(m_table);

    connect(m_search, &QLineEdit::textChanged, this, &ManageAccountHeadsScreen::applyFilter);
    // Run once on the still-empty list, so "0 heads total" and the empty prompt show until the
    // load finishes.
    applyFilter();
    // The first load runs right after the first frame.
    QTimer::singleShot(0, this, [this] { load(); });
}

// Reads every head through a job, replaces m_allHeads and reapplies the current search text;
// loaded is emitted only after the new list is shown.
QCoro::Task<> ManageAccountHeadsScreen::load() {
    QPointer<ManageAccountHeadsScreen> self(this);
    QFuture<std::vector<AccountHead>> job = books::reads::headsForRegister(m_scope.books());
    const JobOutcome outcome = co_await jobOutcome(job);
    // On a failed read the screen keeps what it showed.
    if (!self || outcome.failed())
        co_return;
    m_allHeads = job.result();
    applyFilter();
    emit loaded();
}

// Each call resets the model, so the spans are cleared and set again for each band line. A band's
// label lives only in the 30 px dot column and needs the span to cover the row.
void ManageAccountHeadsScreen::applyFilter() {
    const QString query = m_search->text();
    m_shownHeads = filterAccountHeads(m_allHeads, query);
    m_countLine->setText(accountHeadsCountLine(int(m_shownHeads.size()), !query.isEmpty()));
    m_model->setHeads(m_shownHeads);
    m_table->clearSpans();
    for (int r = 0; r < m_model->rowCount(); ++r) {
        if (m_model->line(r).isSection)
            m_table->setSpan(r, 0, 1, AccountHeadsModel::ColumnCount);
    }
    // An empty register offers its first head even while the search box holds text.
    m_bodyStack->setCurrentWidget(m_allHeads.empty() ? m_emptyRegister
                                                     : static_cast<QWidget*>(m_table));
}

// open() returns at once. Each submitRequested runs saveForm with a guarded pointer to the form,
// so a submit after the form is gone stops at once.
void ManageAccountHeadsScreen::openForm(std::optional<AccountHead> existing) {
    auto* form = new HeadForm(existing, this);
    connect(form, &::FormDialog::submitRequested, this, [this, form] { saveForm(form); });
    form->open();
}

// Checks the form, then writes once with duplicate names refused; if the books answer Duplicate,
// the user is asked, and a yes repeats the write allowing it. closeFormAfterSave judges the final
// outcome, and a true answer reloads the list.
QCoro::Task<> ManageAccountHeadsScreen::saveForm(QPointer<HeadForm> form) {
    if (!form)
        co_return;
    const QString name = form->name->text().trimmed();
    // An empty name stops here without a message, and the form stays open.
    if (name.isEmpty())
        co_return;
    if (const auto problem = form_checks::textProblem(QStringLiteral("Account Head Name"), form->name)) {
        showSnack(this, *problem);
        co_return;
    }
    bool ok = false;
    // A sequence that is not a whole number, such as "abc" or an empty field, is saved as 0.
    qint64 sequence = form->sequence->text().trimmed().toLongLong(&ok);
    if (!ok)
        sequence = 0;
    const QString category = form->chosenCategory();

    // From here the form is busy. Busy is cleared by hand only when the user declines a duplicate
    // name; other paths go through closeFormAfterSave or stop because the screen is gone.
    QPointer<ManageAccountHeadsScreen> self(this);
    form->setBusy(true);
    books::Books& book = m_scope.books();
    const books::Source source = books::Source::accountHeads();
    const std::optional<QString> editedId =
        form->existing ? std::optional<QString>(form->existing->id) : std::nullopt;
    // Captures the books by reference and the rest by value, so the second write repeats the first
    // with only the duplicate rule changed.
    const auto write = [&book, source, editedId, name, category,
                        sequence](books::heads::SameName sameName) {
        return editedId
                   ? books::heads::edit(book, *editedId, name, category, sequence, source, sameName)
                   : books::heads::add(book, name, category, sequence, source, sameName);
    };
    QFuture<books::Outcome> job = write(books::heads::SameName::Refuse);
    JobOutcome outcome = co_await jobOutcome(job);
    if (!self)
        co_return;
    // A name another head has: the user says whether both are meant.
    if (!outcome.failed() && job.result().status == books::Outcome::Status::Duplicate && form) {
        const QString question = job.result().message;
        const bool keepBoth = co_await askToKeepSameHeadName(form, question);
        if (!self)
            co_return;
        if (!keepBoth) {
            if (form) {
                form->setBusy(false);
                // The books' question stays marked on the name field, so the user sees why the
                // save stopped.
                field_marks::mark(form->name, question);
            }
            co_return;
        }
        job = write(books::heads::SameName::Allow);
        outcome = co_await jobOutcome(job);
        if (!self)
            co_return;
    }
    if (closeFormAfterSave(this, form, outcome, job,
                           QStringLiteral("The account head could not be saved")))
        co_await load();
}

// Confirms with a destructive dialog, then removes the head through a job. It shows the job's
// failure or the books' own refusal, or reloads and then reports success.
QCoro::Task<> ManageAccountHeadsScreen::deleteHead(AccountHead head) {
    QPointer<ManageAccountHeadsScreen> self(this);
    ConfirmOptions question;
    question.title = QStringLiteral("Delete Account Head");
    question.message = QStringLiteral("Delete \"") + head.headName +
                       QStringLiteral("\"?\n\nThis will fail if transactions exist for this head.");
    question.confirmText = QStringLiteral("Delete");
    question.destructive = true;
    question.confirmColor = theme::expenseRed;
    const bool yes = co_await confirmDialog(this, question);
    if (!self || !yes)
        co_return;
    QFuture<books::Outcome> job =
        books::heads::remove(m_scope.books(), head.id, books::Source::accountHeads());
    const JobOutcome outcome = co_await jobOutcome(job);
    if (!self)
        co_return;
    // Two kinds of failure: the job itself failed, reported through failureText, or the books
    // refused, with their message shown as is.
    if (outcome.failed() || !job.result().ok()) {
        showSnack(this,
                  outcome.failed() ? QStringLiteral("Cannot delete the account head: %1")
                                         .arg(failureText(outcome.error))
                                   : job.result().message,
                  theme::expenseRed);
        co_return;
    }
    co_await load();
    // The screen can go during the reload, so self is checked again before the snack.
    if (self)
        showSnack(this, QStringLiteral("Account head deleted."));
}
