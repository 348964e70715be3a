#pragma once
// A TrueType font file as a PDF file embeds it: its bytes, the glyph of each character of
// the Basic Multilingual Plane (the "cmap" table's format 4), the advance of each glyph and
// the sizes of its head. Only what the pages need; no shaping, no kerning.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tallomir {

class TrueTypeFont {
public:
    // Reads `path`; throws Error naming the file and what is wrong with it.
    static std::shared_ptr<const TrueTypeFont> Load(const QString& path);

    const QByteArray& bytes() const { return bytes_; }
    QByteArray postScriptName() const { return name_; }
    int unitsPerEm() const { return unitsPerEm_; }
    int ascender() const { return ascender_; }     // font units, above the baseline
    int descender() const { return descender_; }   // font units, below it (negative)
    std::array<int, 4> boundingBox() const { return box_; }

    // The glyph of `c`, 0 (the missing glyph) where the font has none.
    std::uint16_t glyph(char16_t c) const { return (*glyphs_)[c]; }
    // The advance of `glyph` in font units.
    int advance(std::uint16_t glyph) const
    {
        return advances_.empty() ? 0 : advances_[std::min<std::size_t>(glyph, advances_.size() - 1)];
    }
    int glyphCount() const { return glyphCount_; }

private:
    QByteArray bytes_;
    QByteArray name_;
    int unitsPerEm_ = 1000;
    int ascender_ = 0;
    int descender_ = 0;
    int glyphCount_ = 0;
    std::array<int, 4> box_{};
    std::vector<std::uint16_t> advances_;   // by glyph; the last one stands for those after it
    std::unique_ptr<std::array<std::uint16_t, 0x10000>> glyphs_;
};

} // namespace tallomir
