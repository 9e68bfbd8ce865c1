#pragma once

#include "books/donors.h"
#include "database/rows.h"
#include "screens/family_members_section.h"
#include "widgets/scrolling_form_dialog.h"

#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// The donor register's form: "Add New Donor" or "Edit Donor". The code is locked when editing.
// Under the donor's own fields, its family members; their changes are saved with the donor.
// Closed only by "Cancel" or by the screen once the donor is saved.
class DonorFormDialog : public ScrollingFormDialog {
    Q_OBJECT
public:
    // What the form holds, trimmed; empty optional texts are none (stored as NULL).
    using Input = books::donors::DonorInput;

    // `regions` as read when the form opens, in stored order; `family` the donor's members and
    // what their form needs.
    DonorFormDialog(const std::optional<Donor>& existing, const std::vector<Region>& regions,
                    FamilyMembersSection::Data family, QWidget* parent);

    // The input, or nullopt when the name is empty or the code is no whole number above 0.
    std::optional<Input> input() const;
    // What the books cannot keep, named by its field, and that field: a new code of more than 15
    // digits, a text too long or holding a control character; nullopt when there is nothing.
    struct Problem {
        QString message;
        QWidget* field;
    };
    std::optional<Problem> problem() const;
    // The required field that input() found missing: the name when it is empty, else the code.
    QWidget* missingField() const;
    // The code field (a duplicate code is marked there).
    QWidget* codeField() const;
    bool isEditing() const { return m_editing; }
    // The donor's fields or its family members were changed since the form opened.
    bool hasChanges() const override;
    FamilyMembersSection* familyMembers() const { return m_familyMembers; }

    // A donor code as typed: decimal, optional sign, at most 15 digits, surrounding blanks ignored.
    static std::optional<qint64> parseCode(const QString& text);

signals:
    void saveRequested();
    // "History" of a donor being edited: the form has closed (after asking before it threw
    // changes away), and the donor's entries of the edit log are wanted.
    void historyRequested();

private:
    QCoro::Task<> closeForHistory();

    bool m_editing;
    QString m_donorId; // empty for a new donor
    QLineEdit* m_code;
    QLineEdit* m_name;
    QLineEdit* m_family;
    QLineEdit* m_phone;
    QLineEdit* m_email;
    QLineEdit* m_taxId;
    QPlainTextEdit* m_address;
    QComboBox* m_region;
    FamilyMembersSection* m_familyMembers;
};
