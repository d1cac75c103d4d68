/*
 * CKRv5Api's lifetime rests on a reference-counted control handle. Each copy takes a reference
 * through RetainControlDevice and drops one when it is destroyed. Only the release that closes the
 * handle also deletes the card objects, which all copies share. InitializeDriver opens the control
 * device, asks it for the card list and builds one CSndHw per listed card, and the two exported
 * functions give clients the same open and release path.
 */
#include "api/KRV5Api.h"

#include "api/ControlDevice.h"
#include "common/ControlProtocol.h"

#include <cstdio>
#include <new>

CKRv5Api::CKRv5Api()
    : m_hDevice(krv5api::InvalidHandle()), m_nState(0), m_nCards(0), m_pSndHw{}
{
}

CKRv5Api::CKRv5Api(const CKRv5Api& other)
    : m_hDevice(other.m_hDevice), m_nState(other.m_nState), m_nCards(other.m_nCards), m_pSndHw{}
{
    for (unsigned i = 0; i < ICEAPI_MAX_CARDS; ++i) {
        m_pSndHw[i] = other.m_pSndHw[i];
    }
    krv5api::RetainControlDevice(m_hDevice);
}

CKRv5Api& CKRv5Api::operator=(const CKRv5Api& other)
{
    if (this != &other) {
        krv5api::RetainControlDevice(other.m_hDevice);
        CKRv5Api old(*this);  // drops our own reference (and maybe the cards) on return
        // This release balances the reference that the old copy just took. When the old copy is
        // destroyed it drops the reference this object held, and if that was the last one the
        // cards go with it.
        krv5api::ReleaseControlDevice(m_hDevice);
        m_hDevice = other.m_hDevice;
        m_nState = other.m_nState;
        m_nCards = other.m_nCards;
        for (unsigned i = 0; i < ICEAPI_MAX_CARDS; ++i) {
            m_pSndHw[i] = other.m_pSndHw[i];
        }
    }
    return *this;
}

CKRv5Api::~CKRv5Api()
{
    // The last copy closes the handle; the card objects, which use it, go with it.
    if (krv5api::ReleaseControlDevice(m_hDevice)) {
        for (unsigned i = 0; i < m_nCards && i < ICEAPI_MAX_CARDS; ++i) {
            delete m_pSndHw[i];
        }
    }
}

int CKRv5Api::InitializeDriver()
{
    char path[64];
    std::snprintf(path, sizeof path, krv5::kControlDeviceUserPathFormat, krv5::kControlDeviceName);
    void* device = krv5api::OpenControlDevice(path);
    if (device == krv5api::InvalidHandle()) {
        m_hDevice = device;
        return 0;
    }
    if (m_hDevice != krv5api::InvalidHandle()) {
        krv5api::ReleaseControlDevice(m_hDevice);  // called twice: keep one handle only
    }
    m_hDevice = device;

    ICEAPI_CARDLIST list{};
    uint32_t returned = 0;
    if (!krv5api::CallControlDevice(m_hDevice, ICEAPI_ENUM_CARDS, nullptr, 0, &list, sizeof list,
                                    &returned)) {
        list.count = 0;
    }
    // The count is clamped to the table's size, so a reply listing more than ICEAPI_MAX_CARDS
    // cards still fills only m_pSndHw.
    m_nCards = list.count < ICEAPI_MAX_CARDS ? list.count : ICEAPI_MAX_CARDS;
    if (m_nCards == 0) {
        m_nState = 0;
        return 0;
    }
    for (unsigned i = 0; i < m_nCards; ++i) {
        m_pSndHw[i] = new (std::nothrow) CSndHw(m_hDevice, list.cards[i]);
    }
    return 1;
}

void* KRV5OpenControlDevice(const char* path)
{
    return path != nullptr ? krv5api::OpenControlDevice(path) : krv5api::InvalidHandle();
}

void KRV5CloseControlDevice(void* hDevice)
{
    krv5api::ReleaseControlDevice(hDevice);
}
