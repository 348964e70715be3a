#include "stocklist/PassMemory.h"

namespace tallomir {

const RememberedPass* PassMemory::find(const PassKey& key) const
{
    // A table that is missing has no identity to trust.
    for (const FileIdentity& table : key.tables)
        if (table.size < 0)
            return nullptr;
    return key_ && *key_ == key ? &pass_ : nullptr;
}

void PassMemory::remember(PassKey key, RememberedPass pass)
{
    ++number_;
    key_ = std::move(key);
    pass_ = std::move(pass);
}

void PassMemory::forget()
{
    ++number_;
    key_.reset();
    pass_ = {};
}

} // namespace tallomir
