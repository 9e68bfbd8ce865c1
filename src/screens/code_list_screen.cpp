/*
 * Shows one code table, regions or relationships as the CodeListKind chooses, with add, edit and
 * delete. CodeListModel turns the entries into three columns, and CodeForm collects a code and a
 * name. CodeListScreen ties them together: load reads the entries and resets the model, saveForm
 * checks the form and adds or renames an entry, and deleteEntry confirms and removes one. Each
 * write comes back as a books outcome, and only after a successful one is the list read again with
 * load. Each coroutine stops once the screen is gone.
 */
#include "screens/code_list_screen.h"

#include "books/reads.h"
#include "database/field_limits.h"
#include "providers/app_scope.h"
#include "screens/masters_await.h"
#include "screens/registers_table.h"
#include "widgets/app_bar.h"
#include "widgets/dialogs.h"
#include "widgets/flex_table_view.h"
#include "widgets/form_checks.h"
#include "widgets/form_dialog.h"
#include "widgets/glyph_icons.h"
#include "widgets/row_actions_delegate.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The source passed with each write: Regions maps to the regions source, and every other list to
// the relationships source.
books::Source sourceOf(books::CodeList list) {
    return list == books::CodeList::Regions ? books::Source::regions()
                                            : books::Source::relationships();
}
} // namespace

// ---- model ----

CodeListModel::CodeListModel(QString nameHeader, QObject* parent)
    : FlatTableModel(parent)
    , m_nameHeader(std::move(nameHeader))
{
}

void CodeListModel::setEntries(std::vector<CodeEntry> entries) {
    // A full reset, since every load replaces the whole list.
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

QVariant CodeListModel::data(const QModelIndex& index, int role) const {
    // Indexes past the last entry get no data.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CodeEntry& e = entry(index.row());
    // Every column, the actions column included, gets the row's background colour before any
    // per-column role is looked at.
    if (role == Qt::BackgroundRole)
        return QBrush(register_table::rowBackground(index.row()));
    switch (index.column()) {
    case CodeColumn:
        // The code column hands every role to the shared code-cell helper, so it never reaches the
        // alignment rule below.
        return register_table::codeCell(e.code, role);
    case NameColumn:
        if (role == Qt::DisplayRole)
            return e.name;
        break;
    default:
        break;
    }
    // Name cells reach this point for roles other than display and get left alignment; the actions
    // column is left to its delegate.
    if (role == Qt::TextAlignmentRole && index.column() != ActionsColumn)
        return int(Qt::AlignVCenter | Qt::AlignLeft);
    return {};
}

QVariant CodeListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
        case CodeColumn:
            return QStringLiteral("Code");
        case NameColumn:
            return m_nameHeader;
        case ActionsColumn:
            return QStringLiteral("Actions");
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignVCenter |
                   (section == ActionsColumn ? Qt::AlignHCenter : Qt::AlignLeft));
    return {};
}

// ---- form dialog ----

class CodeListScreen::CodeForm : public ::FormDialog {
public:
    CodeForm(const CodeListKind& kind, const std::optional<CodeEntry>& existing, QWidget* parent)
        : ::FormDialog(existing ? kind.editTitle : kind.addTitle,
                       existing ? QStringLiteral("Update") : QStringLiteral("Add"), parent)
        , existing(existing) {
        setObjectName(QStringLiteral("codeForm"));
        setMinimumWidth(340);
        code = new QLineEdit(this);
        code->setObjectName(QStringLiteral("codeField"));
        QLabel* counter = nullptr;
        // With a positive limit the field is capped and shows a counter; otherwise counter stays
        // null and the general text-code limit is applied further down.
        if (kind.codeMaxLength > 0) {
            code->setMaxLength(kind.codeMaxLength);
            counter = addCharacterCounter(code, this);
        }
        name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("nameField"));
        if (existing) {
            code->setText(existing->code);
            // An existing entry's code is shown but disabled, because saving renames by id and
            // never passes a new code.
            code->setEnabled(false);
            name->setText(existing->name);
        }
        if (kind.codeMaxLength <= 0)
            form_checks::limitLength(code, FieldLimits::kMaxTextCode);
        form_checks::limitLength(name, FieldLimits::kMaxName);
        addField(kind.codeLabel, code, counter);
        addField(kind.nameLabel, name);
    }

    std::optional<CodeEntry> existing;
    QLineEdit* code;
    QLineEdit* name;
};

// ---- screen ----

CodeListScreen::CodeListScreen(ScreenContext ctx, CodeListKind kind, QWidget* parent)
    : ScreenPage(ctx.navigator, kind.title, parent)
    , m_scope(ctx.scope)
    , m_kind(std::move(kind)) {
    setObjectName(QString::fromLatin1(m_kind.objectName));
    auto* add = appBar()->addTextAction(QStringLiteral("Add"), QStringLiteral("appBarAddButton"));
    add->setIcon(glyph::plusIcon(Qt::white));
    connect(add, &QPushButton::clicked, this, [this] { openForm(); });

    auto* col = bodyColumn();
    m_model = new CodeListModel(m_kind.nameHeader, this);
    m_table = new FlexTableView(body());
    m_table->setObjectName(QStringLiteral("codeTable"));
    m_table->setAccessibleName(m_kind.title);
    m_table->setModel(m_model);
    m_table->showHeaderBar(theme::primary);
    m_table->setColumnFlex({1, m_kind.nameFlex, 1});
    m_table->setEmptyText(m_kind.emptyText);
    auto* actions = new RowActionsDelegate(false, m_table);
    m_table->setItemDelegateForColumn(CodeListModel::ActionsColumn, actions);
    // Both handlers ignore invalid indexes and look the entry up in the model by row.
    auto editAt = [this](const QModelIndex& i) {
        if (i.isValid())
            openForm(m_model->entry(i.row()));
    };
    auto deleteAt = [this](const QModelIndex& i) {
        if (i.isValid())
            deleteEntry(m_model->entry(i.row()));
    };
    connect(actions, &RowActionsDelegate::editRequested, this, editAt);
    connect(actions, &RowActionsDelegate::deleteRequested, this, deleteAt);
    connect(m_table, &QAbstractItemView::doubleClicked, this, [editAt](const QModelIndex& i) {
        // Double-clicks on the actions column are left to its buttons.
        if (i.column() != CodeListModel::ActionsColumn)
            editAt(i);
    });
    connect(m_table, &FlexTableView::editKeyPressed, this, editAt);
    connect(m_table, &FlexTableView::deleteKeyPressed, this, deleteAt);
    col->addWidget(m_table, 1);

    // The first load runs right after the first frame.
    QTimer::singleShot(0, this, [this] { load(); });
}

QCoro::Task<> CodeListScreen::load() {
    QPointer<CodeListScreen> self(this);
    QFuture<std::vector<CodeEntry>> job = books::reads::codeList(m_scope.books(), m_kind.list);
    // The result is read only after jobOutcome reports success; a failed read returns before
    // touching it.
    const JobOutcome outcome = co_await jobOutcome(job);
    // On a failed read the page keeps what it showed.
    if (!self || outcome.failed())
        co_return;
    m_entries = job.result();
    m_model->setEntries(m_entries);
    emit loaded();
}

void CodeListScreen::openForm(std::optional<CodeEntry> existing) {
    auto* form = new CodeForm(m_kind, existing, this);
    // Each submit runs saveForm on this form; the form is parented to the screen.
    connect(form, &::FormDialog::submitRequested, this, [this, form] { saveForm(form); });
    form->open();
}

QCoro::Task<> CodeListScreen::saveForm(QPointer<CodeForm> form) {
    if (!form)
        co_return;
    const QString name = form->name->text().trimmed();
    // Codes are stored trimmed and upper-case, so " ab1 " is saved as "AB1"; a blank code or name
    // ends the save without a message.
    const QString code = form->code->text().trimmed().toUpper();
    if (name.isEmpty() || code.isEmpty())
        co_return;
    // Each field by its label's first words: "Region Code", "Relation Label".
    const auto fieldName = [](QString label) {
        // Turns a label into the name used in problem messages: "Region Code (max 4) *" is cut at
        // " (" to "Region Code", and "Relation Label *" loses its " *".
        return label.section(QStringLiteral(" ("), 0, 0).remove(QStringLiteral(" *"));
    };
    for (const auto& [label, field] :
         {std::pair{m_kind.codeLabel, form->code}, std::pair{m_kind.nameLabel, form->name}}) {
        // The code is checked before the name, and only the first problem found is shown.
        if (const auto problem = form_checks::textProblem(fieldName(label), field)) {
            showSnack(this, *problem);
            co_return;
        }
    }

    QPointer<CodeListScreen> self(this);
    form->setBusy(true);
    books::Books& book = m_scope.books();
    const books::Source source = sourceOf(m_kind.list);
    // An existing entry is renamed by its id with the new name only; otherwise the upper-cased
    // code is added with the name.
    QFuture<books::Outcome> job =
        form->existing ? books::codes::rename(book, m_kind.list, form->existing->id, name, source)
                       : books::codes::add(book, m_kind.list, code, name, source);
    const JobOutcome outcome = co_await jobOutcome(job);
    if (!self)
        co_return;
    // When closeFormAfterSave reports success, the list is read again; the text given to it is
    // used when the database itself fails.
    if (closeFormAfterSave(this, form, outcome, job,
                           QStringLiteral("The %1 could not be saved").arg(m_kind.noun)))
        co_await load();
}

QCoro::Task<> CodeListScreen::deleteEntry(CodeEntry entry) {
    QPointer<CodeListScreen> self(this);
    ConfirmOptions question;
    question.title = m_kind.deleteTitle;
    question.message = QStringLiteral("Delete \"") + entry.name + QStringLiteral("\"?");
    question.confirmText = QStringLiteral("Delete");
    question.destructive = true;
    question.confirmColor = theme::expenseRed;
    const bool yes = co_await confirmDialog(this, question);
    if (!self || !yes)
        co_return;
    QFuture<books::Outcome> job =
        books::codes::remove(m_scope.books(), m_kind.list, entry.id, sourceOf(m_kind.list));
    const JobOutcome outcome = co_await jobOutcome(job);
    if (!self)
        co_return;
    // Two failures are told apart: a job that failed shows its error after the noun, and a refusal
    // by the books shows the books' own message.
    if (outcome.failed() || !job.result().ok()) {
        showSnack(this, outcome.failed() ? QStringLiteral("The %1 could not be deleted: %2")
                                               .arg(m_kind.noun, failureText(outcome.error))
                                         : job.result().message);
        co_return;
    }
    // The list is read again only after a successful delete.
    co_await load();
}
