#include "stocklist/print/StockPdf.h"

#include "common/Error.h"
#include "stocklist/print/StockPages.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>

namespace tallomir {

namespace {

constexpr int PdfResolution = 600;   // device pixels per inch: placement to a twelfth of a point
constexpr double MarginMillimetres = 10;

} // namespace

QByteArray StockPdf(const StockListDocument& list)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw Error(QStringLiteral("ОШИБКА! Файл PDF не может быть построен: программе недоступны шрифты (нет QGuiApplication)!"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(PdfResolution);
        writer.setCreator(QStringLiteral("Tallomir"));
        writer.setTitle(list.taskName + QStringLiteral(": остатки на ") + list.balanceDate);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), PageOrientationOf(list.view),
                                         QMarginsF(MarginMillimetres, MarginMillimetres, MarginMillimetres,
                                                   MarginMillimetres),
                                         QPageLayout::Millimeter));
        if (!PrintStockList(writer, list))
            throw Error(QStringLiteral("ОШИБКА! Файл PDF не построен: страницы не удалось нарисовать!"));
    }
    return bytes;
}

} // namespace tallomir
