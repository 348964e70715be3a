#pragma once
// The about box: a borderless window centred on the screen with a picture and a flat
// "OK" button that closes it.

#include <QDialog>

class QPushButton;

namespace tallomir {

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    // The configuration file in use, named on the box.
    void setConfigFile(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* OkButton = nullptr;   // objectName "OkButton"
    QString ConfigFile;
};

} // namespace tallomir
