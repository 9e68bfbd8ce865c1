#include "screens/donor_form_dialog.h"

#include "widgets/theme.h"

#include <QComboBox>
#include <algorithm>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLineEdit* field(QWidget* parent, const QString& objectName, const QString& label, const QString& text)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(objectName);
    e->setPlaceholderText(label);
    return e;
}

// A field with its label above it.
QWidget* labelled(QWidget* parent, const QString& label, QWidget* input)
{
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto* l = new QLabel(label, box);
    l->setStyleSheet(QStringLiteral("color: #616161; font-size: 12px;"));
    col->addWidget(l);
    col->addWidget(input);
    return box;
}

std::optional<QString> textOrNone(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

} // namespace

DonorFormDialog::DonorFormDialog(const std::optional<Donor>& existing, const std::vector<Region>& regions,
                                 QWidget* parent)
    : QDialog(parent)
    , m_editing(existing.has_value())
{
    setObjectName(QStringLiteral("donorFormDialog"));
    const QString title = m_editing ? QStringLiteral("Edit Donor") : QStringLiteral("Add New Donor");
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    titleLabel->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    outer->addWidget(titleLabel);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setFixedWidth(520);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    const Donor d = existing.value_or(Donor{});
    m_code = field(content, QStringLiteral("donorCodeField"), QStringLiteral("Donor Code *"),
                   m_editing ? QString::number(d.donorCode) : QString());
    m_code->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_code->setEnabled(!m_editing);
    m_name = field(content, QStringLiteral("donorNameField"), QStringLiteral("Donor Full Name *"), d.donorName);
    auto* row1 = new QHBoxLayout;
    row1->addWidget(labelled(content, QStringLiteral("Donor Code *"), m_code), 1);
    row1->addWidget(labelled(content, QStringLiteral("Donor Full Name *"), m_name), 3);
    col->addLayout(row1);

    m_family = field(content, QStringLiteral("familyNameField"), QStringLiteral("Family Name / House Name"),
                     d.donorFamilyName.value_or(QString()));
    col->addWidget(labelled(content, QStringLiteral("Family Name / House Name"), m_family));

    m_phone = field(content, QStringLiteral("phoneField"), QStringLiteral("Phone Number"), d.phoneNumber.value_or(QString()));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_email = field(content, QStringLiteral("emailField"), QStringLiteral("Email"), d.email.value_or(QString()));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(labelled(content, QStringLiteral("Phone Number"), m_phone), 1);
    row2->addWidget(labelled(content, QStringLiteral("Email"), m_email), 1);
    col->addLayout(row2);

    m_address = new QPlainTextEdit(d.address.value_or(QString()), content);
    m_address->setObjectName(QStringLiteral("addressField"));
    m_address->setPlaceholderText(QStringLiteral("Address"));
    m_address->setTabChangesFocus(true);
    m_address->setFixedHeight(QFontMetrics(m_address->font()).lineSpacing() * 2 + 18);
    col->addWidget(labelled(content, QStringLiteral("Address"), m_address));

    m_region = new QComboBox(content);
    m_region->setObjectName(QStringLiteral("regionCombo"));
    m_region->addItem(QStringLiteral("-- None --"), QVariant());
    for (const Region& r : regions)
        m_region->addItem(r.regionName, r.regionCode);
    int current = 0;
    if (d.regionCode) {
        current = m_region->findData(*d.regionCode);
        if (current < 0) {
            // A code with no region row (the regions list changed under us): keep it selectable
            // so opening the form never changes the donor by itself.
            m_region->addItem(*d.regionCode, *d.regionCode);
            current = m_region->count() - 1;
        }
    }
    m_region->setCurrentIndex(current);
    col->addWidget(labelled(content, QStringLiteral("Region"), m_region));
    col->addStretch(1);
    scroll->setWidget(content);
    scroll->setMinimumWidth(content->width() + 24);
    scroll->setMinimumHeight(std::min(content->sizeHint().height() + 8, 560));
    outer->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    m_save = new QPushButton(m_editing ? QStringLiteral("Update") : QStringLiteral("Add Donor"), this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setStyleSheet(theme::filledButtonStyle(theme::deepPurple));
    // Enter in a field saves; it must never pick "Cancel" and throw the input away.
    cancel->setAutoDefault(false);
    m_save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    outer->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, [this] {
        m_closing = true;
        QDialog::reject();
    });
    connect(m_save, &QPushButton::clicked, this, &DonorFormDialog::saveRequested);
}

std::optional<qint64> DonorFormDialog::parseCode(const QString& text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<DonorFormDialog::Input> DonorFormDialog::input() const
{
    Input in;
    in.name = m_name->text().trimmed();
    const std::optional<qint64> code = parseCode(m_code->text());
    if (in.name.isEmpty() || !code || *code <= 0)
        return std::nullopt;
    in.code = *code;
    in.familyName = textOrNone(m_family->text());
    in.phone = textOrNone(m_phone->text());
    in.email = textOrNone(m_email->text());
    in.address = textOrNone(m_address->toPlainText());
    const QVariant region = m_region->currentData();
    if (region.isValid())
        in.regionCode = region.toString();
    return in;
}

void DonorFormDialog::setBusy(bool busy) { m_save->setEnabled(!busy); }

void DonorFormDialog::finish()
{
    m_closing = true;
    accept();
}

void DonorFormDialog::reject()
{
    // Only "Cancel" closes the form, so typed details are not lost to a stray Escape.
    if (m_closing)
        QDialog::reject();
}
