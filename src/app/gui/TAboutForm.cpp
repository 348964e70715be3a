/*
 * Shows a modal, frameless dialog whose face, with its picture, texts and border, is painted by
 * hand in paintEvent; the OK button is the one child widget made here. Positions are fixed pixels
 * within a 400 by 230 window, so a change to one element has to be checked against its neighbours.
 * Setting the configuration path stores it and schedules a repaint.
 */
#include "app/gui/TAboutForm.h"
#include "common/gui/CentreOnScreen.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace tallomir {

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("О программе"));
    setModal(true);
    setFixedSize(400, 230);
    OkButton = new QPushButton(QStringLiteral("&OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setFlat(true);
    OkButton->setDefault(true);
    // width() and height() already return the fixed size set above: the button lands at 304, 192
    // and leaves 16 pixels to its right and 12 below.
    OkButton->setGeometry(width() - 96, height() - 38, 80, 26);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutForm::showEvent(QShowEvent* event)
{
    // Done at each showing, so a reopened box is centred again.
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}

namespace {
constexpr int BandHeight = 112;
} // namespace

void TAboutForm::setConfigFile(const QString& path)
{
    ConfigFile = path;
    update();
}

void TAboutForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // White texts on a dark blue band, dark texts on a light one: each stays readable
    // wherever the band behind it is darkest or lightest.
    const QRect band(0, 0, width(), BandHeight);
    QLinearGradient sky(0, 0, 0, BandHeight);
    sky.setColorAt(0.0, QColor(28, 70, 140));
    sky.setColorAt(1.0, QColor(45, 95, 165));
    p.fillRect(band, sky);
    p.fillRect(QRect(0, BandHeight, width(), height() - BandHeight), QColor(240, 244, 250));

    // Three stacked boxes: a warehouse shelf.
    const QColor box(214, 170, 100);
    p.setPen(QColor(120, 84, 40));
    p.setBrush(box);
    p.drawRect(24, 62, 44, 36);
    p.drawRect(72, 62, 44, 36);
    // Centred over the lower pair: they span 24 to 116, middle 70, and 48 + 44 / 2 is 70.
    p.drawRect(48, 24, 44, 36);

    QFont title = font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.5);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(132, 22, width() - 148, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Просмотр остатков"));
    QFont text = font();
    p.setFont(text);
    // The pen is still white from the title, so this text has to stay on the band: its rectangle
    // ends at 110 of 112.
    p.drawText(QRect(132, 62, width() - 148, 48), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Программа просмотра складской информации комплекса \"ФинЭко\""));
    p.setPen(QColor(30, 40, 60));
    p.drawText(QRect(24, 120, width() - 48, 60), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Версия %1\nОстатки товаров по складам, группам и подгруппам.")
                   .arg(QCoreApplication::applicationVersion().isEmpty()
                            ? QStringLiteral("0.1")
                            : QCoreApplication::applicationVersion()));
    // Left out while no path is set. The text rectangle ends at 294, ten pixels short of the
    // button at 304.
    if (!ConfigFile.isEmpty()) {
        QFont small = font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        p.setFont(small);
        // One line for the path, shortened in the middle: its end names the file.
        const QRect line(24, 180, width() - 130, 40);
        const QString path = QFontMetrics(small).elidedText(ConfigFile, Qt::ElideMiddle, line.width());
        p.drawText(line, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Файл настроек:\n") + path);
    }
    p.setPen(QColor(120, 130, 150));
    // The brush still holds the box colour; without this the border's rectangle would be filled
    // and cover everything painted before.
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace tallomir
