/*
 * Rethrows the exception being handled so that its type picks the text, trying the program's Error
 * before its base class.
 */
#include "common/ErrorText.h"

#include "common/Error.h"

#include <exception>

namespace tallomir {

QString CurrentErrorText(const QString& otherwise)
{
    try {
        throw;
    } catch (const Error& error) {
        return error.text();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return otherwise;
    }
}

} // namespace tallomir
