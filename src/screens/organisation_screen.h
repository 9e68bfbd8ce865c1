#pragma once

#include "books/organisation.h"
#include "screens/screen_factory.h"
#include "widgets/empty_page.h"

#include <QCoroTask>
#include <QStringList>
#include <vector>

class QLabel;
class QStackedWidget;

// "Organisation & Receipts", a page of Global Settings: the particulars a receipt prints (address,
// registration lines, tax id, contacts, signatory, note, the currency's names in words). They are
// kept in the books, so they are read when the page opens and saved as one operation of the
// books; leaving with changes not saved asks first.
class OrganisationScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit OrganisationScreen(ScreenContext ctx, QWidget* parent = nullptr);

    // The field of a particular ("org.address"): a QLineEdit, or a QPlainTextEdit where the text
    // has lines.
    QWidget* field(const char* key) const;
    bool isLoaded() const { return m_loaded; }

    QCoro::Task<> save();
    bool hasUnsavedChanges() const override;

signals:
    // The stored particulars are in the fields.
    void loaded();

private:
    QCoro::Task<> load();
    QWidget* buildForm();
    QStringList formValues() const;
    books::OrganisationParticulars particulars() const;

    AppScope& m_scope;
    QStackedWidget* m_stack;
    QLabel* m_message;
    std::vector<QWidget*> m_fields; // in the order of organisation::particulars()
    QStringList m_opened;
    bool m_loaded = false;
    bool m_saving = false;
};
