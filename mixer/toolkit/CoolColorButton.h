// CCoolColorButton: a skinned push button that shows a colour swatch. A click opens
// the system colour chooser on that colour; a chosen colour becomes the swatch and
// the click reaches the parent, a cancelled choice is kept from the parent.
#pragma once

#include "mixer/toolkit/CoolButton.h"

#include <windows.h>
#include <commdlg.h>

class CCoolColorButton : public CCoolButton {
    DECLARE_DYNAMIC(CCoolColorButton)
public:
    using ColorChooser = BOOL(WINAPI*)(CHOOSECOLORA*);
    static constexpr int kCustomColourCount = 16;

    CCoolColorButton();

    void SetSwatchColor(COLORREF colour);
    COLORREF GetSwatchColor() const { return m_swatch; }

    // The colour chooser the click opens (the system's ChooseColorA unless replaced,
    // as tests do); null puts the system's back. Answers the one it replaces.
    static ColorChooser SetColorChooser(ColorChooser chooser);

protected:
    void DrawPushButton(CCoolDC& dc) override;

    afx_msg BOOL OnClicked();

    DECLARE_MESSAGE_MAP()

private:
    RECT SwatchRect(UINT style) const;
    void DrawSwatchFace(CCoolDC& face, bool down, const RECT& swatch);
    void DrawSwatch(CCoolDC& face, const RECT& swatch);
    void DrawSwatchFrame(CCoolDC& dc, bool down) const;
    void FillCustomColours(COLORREF (&custom)[kCustomColourCount]) const;

    COLORREF m_swatch;
};
