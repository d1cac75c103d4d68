// KRV5Api: the control library over the driver's control device. Both classes are
// exported whole, data members public, because clients reach the card table directly.
#pragma once

#ifdef _WIN32
#ifdef KRV5API_BUILDING
#define KRV5API __declspec(dllexport)
#else
#define KRV5API __declspec(dllimport)
#endif
#else
#define KRV5API __attribute__((visibility("default")))
#endif

class CSndHw;

class KRV5API CKRv5Api {
public:
    CKRv5Api();
    // Copies share the device handle and the card objects; the last copy to go
    // closes the handle.
    CKRv5Api(const CKRv5Api& other);
    CKRv5Api& operator=(const CKRv5Api& other);
    virtual ~CKRv5Api();

    // Opens the control device and lists the cards: 1 when at least one was found.
    int InitializeDriver();

    void* m_hDevice;
    int m_nState;
    unsigned int m_nCards;
    CSndHw* m_pSndHw[4];
};

class KRV5API CSndHw {
public:
    CSndHw(void* hDevice, unsigned long dwCardId);
    ~CSndHw();
    CSndHw& operator=(const CSndHw& other);

    unsigned short GetSSID();
    unsigned long SendDriverMessage(unsigned long dwCode, void* pIn, unsigned long dwInSize, void* pOut,
                                    unsigned long dwOutSize, unsigned long* pdwReturned);
    unsigned long GetSetParam(unsigned long dwCode, unsigned long* pValue, unsigned char bSet);
    unsigned long GetSetOutVolume(unsigned long dwChannel, unsigned short* pVolume, unsigned long dwMode,
                                  unsigned char bSet);
    unsigned long GetPeakMeters(int* pLevels, int nSize);
    unsigned long GetExtSampleRate(unsigned long* pRate);
    unsigned long GetAsioBufLatencyList(unsigned long* pList, unsigned long dwCount);
    unsigned long GetAsioBufLatency();
    unsigned long SetAsioBufLatency(unsigned long dwSamples);

    unsigned long GetSetSPDIFSource(unsigned long* pValue, int bSet);
    unsigned long GetSetOut0Source(unsigned long* pValue, int bSet);
    unsigned long GetSetSPDIFConfig(unsigned long* pValue, int bSet);
    unsigned long GetSetFrontjack(unsigned long* pValue, int bSet);
    unsigned long GetSetSampleRate(unsigned long* pValue, unsigned char bSet);
    unsigned long GetSetClockSource(unsigned long* pValue, unsigned char bSet);
    unsigned long GetSetDigInSource(unsigned long* pValue, unsigned char bSet);
    unsigned long GetSetEnableSensaura(unsigned long* pValue, unsigned char bSet);
    unsigned long GetSetSRLocked(unsigned long* pValue, unsigned char bSet);

    void* m_hDevice;
    unsigned int m_dwCardId;
    int m_bValid;
    unsigned short m_wSSID;
};

// For clients that construct their own card objects: opens a device path (the control
// device is "\\.\KRV5Cntrl") as InitializeDriver does, through CreateFileA where the
// device exists and through the card host where it does not (under Wine). Returns the
// platform's invalid-handle value on failure. A card object takes the handle as it
// would one from CreateFileA; close it with KRV5CloseControlDevice once no card object
// uses it.
extern "C" KRV5API void* KRV5OpenControlDevice(const char* path);
extern "C" KRV5API void KRV5CloseControlDevice(void* hDevice);

// Result of every member that talks to the driver: 0 or this.
inline constexpr unsigned long KRV5API_FAILED = 0xE00000FF;
