#pragma once

#include <QWidget>

class AppScope;
class QLabel;

// Which database the page's actions read and change: light green with a padlock for the Actual
// database, light amber with a flask for the Sample one. Follows a switch of the mode.
class ModeBanner : public QWidget {
    Q_OBJECT
public:
    explicit ModeBanner(AppScope& scope, QWidget* parent = nullptr);
    QString text() const;

private:
    void showMode();

    AppScope& m_scope;
    QLabel* m_icon;
    QLabel* m_text;
};
