#pragma once

#include <QString>
#include <optional>

class QComboBox;
class QWidget;

// The "Mode" list of a voucher, shared by the entry form and the browser's edit dialog: an empty
// first item for none, then the usual modes.
QComboBox* paymentModeBox(QWidget* parent, const QString& objectName);
// Shows `mode`; a mode an import brought that the list does not offer is added, so it is kept.
void showPaymentMode(QComboBox* box, const std::optional<QString>& mode);
// The chosen mode, or none for the empty item.
std::optional<QString> chosenPaymentMode(const QComboBox* box);
