#pragma once
// The glyph and colour that mark a file of each language, in the code
// view's tabs and the Explorer's rows alike.

#include "skv/app/editor/source_highlight.h"
#include "skv/app/common/palette.h"

namespace skv {

struct LanguageLook {
    const char* glyph;
    Rgba colour;
};

inline LanguageLook language_look(SourceLanguage language) {
    switch (language) {
    case SourceLanguage::Lua: return {"\xEE\x8C\xB0", rgb(0x6FB3D2)};
    case SourceLanguage::Xml: return {"\xEE\x86\xBC", rgb(0xF08A55)};
    case SourceLanguage::Toc: return {"\xEE\x8B\xB2", rgb(0xA39B8D)};
    case SourceLanguage::Plain: break;
    }
    return {"\xEE\x88\xBA", rgb(0x6E675D)};
}

}  // namespace skv
