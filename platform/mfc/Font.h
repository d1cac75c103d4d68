// A font: a control's own font, or a copy of it (underlined, bold) made for drawing.
#pragma once

#include "platform/mfc/GdiObject.h"

// Holds one HFONT through CGdiObject, so the font is deleted with the object and counted as a live
// Font while it is held.
class CFont : public CGdiObject {
public:
    // Answers the permanent CFont holding the handle on this thread, or else a temporary CFont
    // that never deletes the font; a null handle gives nullptr.
    static CFont* FromHandle(HFONT hFont) { return FromHandleAs<CFont>(hFont); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }

    BOOL CreateFontIndirect(const LOGFONTA* lpLogFont)
    {
        // Nothing is made when a font is already held or the description is null; TakeCreated
        // answers FALSE when the system returns no font.
        return CanCreate() && lpLogFont != nullptr &&
               TakeCreated(::CreateFontIndirectA(lpLogFont), AfxGdiKind::Font);
    }
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                    BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                    BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality,
                    BYTE nPitchAndFamily, LPCSTR lpszFacename)
    {
        // nHeight follows LOGFONT's rule: negative asks for a character height, positive for a
        // cell height, 0 for a default size.
        return CanCreate() &&
               TakeCreated(::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight,
                                         bItalic, bUnderline, cStrikeOut, nCharSet, nOutPrecision,
                                         nClipPrecision, nQuality, nPitchAndFamily, lpszFacename),
                           AfxGdiKind::Font);
    }
    // Answers the bytes GetObject wrote into pLogFont, 0 when it fails.
    int GetLogFont(LOGFONTA* pLogFont) const { return GetObject(sizeof(LOGFONTA), pLogFont); }
};
