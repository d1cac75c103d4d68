// The Windows mixer interface's operations over the card host, for programs that
// run where the system's mixer cannot see the card (under Wine, always). Same
// signatures, structures, flags and results as the system's (the toolchain's
// <mmsystem.h>), in a namespace of their own so that they do not collide with
// winmm's exports. Change notifications arrive as MM_MIXM_CONTROL_CHANGE (wParam:
// the mixer handle, lParam: the control id) at the window given to mixerOpen with
// CALLBACK_WINDOW, posted from a thread of the backend.
// The card host is the one $KRV5_CARD names (default 127.0.0.1:47150).
#pragma once

#include <windows.h>
#include <mmsystem.h>

namespace krv5mixer {

UINT mixerGetNumDevs();
MMRESULT mixerGetDevCapsA(UINT_PTR mixerId, LPMIXERCAPSA caps, UINT capsSize);
MMRESULT mixerOpen(LPHMIXER mixer, UINT mixerId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT mixerClose(HMIXER mixer);
MMRESULT mixerGetLineInfoA(HMIXEROBJ object, LPMIXERLINEA line, DWORD flags);
MMRESULT mixerGetLineControlsA(HMIXEROBJ object, LPMIXERLINECONTROLSA controls, DWORD flags);
MMRESULT mixerGetControlDetailsA(HMIXEROBJ object, LPMIXERCONTROLDETAILS details, DWORD flags);
MMRESULT mixerSetControlDetails(HMIXEROBJ object, LPMIXERCONTROLDETAILS details, DWORD flags);

} // namespace krv5mixer
