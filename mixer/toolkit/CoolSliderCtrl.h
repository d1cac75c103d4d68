// CCoolSliderCtrl: the trackbar drawn by the toolkit. The parent's background shows
// through, the tick marks change colour at the position, the channel brightens under
// the pointer and with the focus, the selection range is a two-colour gradient (the
// audio slider's level display) and the thumb is a stack of 3D frames. A quick second
// left click sets the default position. Keyboard, dragging and notifications stay the
// native control's.
//
// Everything is drawn into an off-screen buffer, and each paint redraws only the parts
// whose inputs changed since the last one (the pending parts).
#pragma once

#include "mixer/toolkit/CoolBitmap.h"
#include "mixer/toolkit/CoolOwnedScheme.h"

#include "platform/mfc/SliderCtrl.h"

class CCoolDC;

class CCoolSliderCtrl : public CSliderCtrl {
    DECLARE_DYNAMIC(CCoolSliderCtrl)
public:
    // The parts a paint redraws.
    static constexpr UINT kPartBackground = 0x01;    // the parent's background into the buffer
    static constexpr UINT kPartTicks = 0x04;
    static constexpr UINT kPartChannel = 0x10;
    static constexpr UINT kPartSelectionFace = 0x20; // fill the selection face
    static constexpr UINT kPartSelection = 0x40;     // copy it into the buffer
    static constexpr UINT kAllParts = 0xFF;

    // The system clock in milliseconds; tests put theirs here (nullptr: the system's).
    using Clock = ULONGLONG (*)();
    static void SetClock(Clock clock);

    CCoolSliderCtrl();
    ~CCoolSliderCtrl() override = default;
    CCoolSliderCtrl(const CCoolSliderCtrl&) = delete;
    CCoolSliderCtrl& operator=(const CCoolSliderCtrl&) = delete;

    CCoolColorScheme& Scheme() { return m_scheme; }
    const CCoolColorScheme& Scheme() const { return m_scheme; }

    // The position a quick second click sets; off, every click is the native one.
    void SetDefaultPosition(int position) { m_defaultPosition = position; }
    int DefaultPosition() const { return m_defaultPosition; }
    void SetResetOnDoubleClick(bool on) { m_resetOnDoubleClick = on; }
    bool ResetOnDoubleClick() const { return m_resetOnDoubleClick; }
    // How opaque the selection range is over the channel while the scheme blends.
    void SetSelectionOpacity(BYTE opacity);
    BYTE SelectionOpacity() const { return m_selectionOpacity; }

    bool IsHot() const { return m_hot; }
    bool HasSelectionFace() const { return !m_selectionFace.IsEmpty(); }

    // Drops every cached drawing; the next paint rebuilds them and redraws all.
    void OnSchemeChanged();

protected:
    // The range the selection look paints: the trackbar's selection.
    virtual void PaintedSelection(int& start, int& end) const { GetSelection(start, end); }

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnNcPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg LRESULT OnDisplayChange(WPARAM wParam, LPARAM lParam);
    // The toolkit's scheme messages are answered before the message map.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    DECLARE_MESSAGE_MAP()

private:
    // Where the channel and thumb lie for this paint (the channel as a vertical one
    // really lies, the thumb placed by the position).
    struct Layout {
        RECT client;
        RECT channel;
        RECT thumb;
    };

    bool IsVertical() const;
    DWORD Style() const;
    void Mark(UINT parts) { m_pending |= parts; }
    bool IsMarked(UINT part) const { return (m_pending & part) != 0; }
    void RepaintChannel();

    // The painting steps, in their order.
    void NoteStyleChange();
    void NotePositionAndRange();
    void CopyParentBackground(const CCoolDC& buffer, const RECT& client);
    Layout MeasureLayout(const RECT& client) const;
    void NoteSelectionChange();
    void DrawTicks(CCoolDC& buffer, const Layout& layout);
    void CreateChannelFaces(HDC compatible, const RECT& channel);
    void FillChannelFace(CCoolBitmap& face, HDC compatible, const RECT& channel, int outer, int light);
    void DrawChannel(HDC buffer, const RECT& channel);
    void DrawSelection(HDC compatible, const CCoolDC& buffer, const RECT& channel);
    void FillSelectionFace(HDC compatible);
    void DrawThumb(CCoolDC& buffer, RECT thumb) const;

    CCoolOwnedScheme<CCoolSliderCtrl> m_scheme{*this};
    int m_defaultPosition = 0;
    bool m_resetOnDoubleClick = true;
    // No press yet: the first press is never the second half of a double click.
    bool m_pressed = false;
    ULONGLONG m_lastPressMs = 0;
    CCoolBitmap m_buffer;
    CCoolBitmap m_channelFaces[3]; // normal, hot, focused
    CCoolBitmap m_selectionFace;
    BYTE m_selectionOpacity = 127;
    UINT m_pending = kAllParts;
    DWORD m_style = 0;
    DWORD m_exStyle = 0;
    int m_position = 0;
    int m_selectionStart = 0;
    int m_selectionEnd = 0;
    int m_rangeMin = 0;
    int m_rangeMax = 0;
    bool m_hot = false;
    bool m_focused = false;
};
