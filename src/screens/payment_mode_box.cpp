/*
 * Builds and reads the "Mode" combo box. Item 0 has empty text and an invalid data value standing
 * for no mode, and every other item carries its mode text as its data. showPaymentMode selects by
 * data; chosenPaymentMode maps item 0, or any empty data, back to none.
 */
#include "screens/payment_mode_box.h"

#include "books/organisation.h"

#include <QComboBox>

QComboBox* paymentModeBox(QWidget* parent, const QString& objectName)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(objectName);
    box->addItem(QString(), QVariant());
    for (const QString& mode : books::organisation::modes())
        box->addItem(mode, mode);
    return box;
}

void showPaymentMode(QComboBox* box, const std::optional<QString>& mode)
{
    if (!mode || mode->isEmpty()) {
        box->setCurrentIndex(0);
        return;
    }
    int at = box->findData(*mode);
    // A mode the list lacks is appended and selected, so an imported value survives an edit
    // unchanged.
    if (at < 0) {
        box->addItem(*mode, *mode);
        at = box->count() - 1;
    }
    box->setCurrentIndex(at);
}

std::optional<QString> chosenPaymentMode(const QComboBox* box)
{
    const QVariant mode = box->currentData();
    if (!mode.isValid() || mode.toString().isEmpty())
        return std::nullopt;
    return mode.toString();
}
