// A driver object on a fake kernel service, with a test host whose callbacks the
// driver calls.
#pragma once

#include "asio/AsioDriver.h"
#include "asio/tests/FakeKernelService.h"
#include "asio/tests/TestHost.h"
#include "common/ControlProtocol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace asiotest {

class AsioDriverFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseHost(0, true);
        m_Asio = NewDriver();
        ASSERT_NE(nullptr, m_Asio);
    }
    void TearDown() override
    {
        if (m_Asio != nullptr) {
            m_Asio->Release();
            m_Asio = nullptr;
        }
        EXPECT_TRUE(m_Kernel.WaitThreadGone());
        // Every notification request went out alone and was collected.
        EXPECT_EQ(0, m_Kernel.OverlappingRequests());
        EXPECT_EQ(0, m_Kernel.RequestsLeftBehind());
        EXPECT_FALSE(m_Kernel.RequestWaiting());
    }

    IASIO* NewDriver()
    {
        asiokrv5::AsioDriver* driver = asiokrv5::AsioDriver::Create(nullptr, m_Kernel);
        IASIO* asio = nullptr;
        EXPECT_EQ(S_OK, driver->NonDelegatingUnknown()->QueryInterface(CLSID_AsioKRV5, reinterpret_cast<void**>(&asio)));
        return asio;
    }

    void UseHost(long answersTimeInfo, bool withTimeInfoCallback)
    {
        m_Host.reset();
        m_Host = std::make_unique<TestHost>(m_Kernel, answersTimeInfo, withTimeInfoCallback);
    }

    std::string ErrorText()
    {
        char text[124] = {};
        m_Asio->getErrorMessage(text);
        return text;
    }

    static ASIOBufferInfo Input(long channel) { return {ASIOTrue, channel, {nullptr, nullptr}}; }
    static ASIOBufferInfo Output(long channel) { return {ASIOFalse, channel, {nullptr, nullptr}}; }

    ASIOError CreateBuffers(std::vector<ASIOBufferInfo>& infos, long n)
    {
        return m_Asio->createBuffers(infos.data(), static_cast<long>(infos.size()), n, m_Host->Callbacks());
    }

    // init, buffers for input 0 and outputs 0 and 1 of n samples, start.
    void StartStreaming(long n = 256)
    {
        ASSERT_EQ(ASIOTrue, m_Asio->init(nullptr));
        m_Infos = {Input(0), Output(0), Output(1)};
        ASSERT_EQ(ASE_OK, CreateBuffers(m_Infos, n));
        ASSERT_EQ(ASE_OK, m_Asio->start());
    }

    // The region's start as the driver passes it to the transfer.
    const void* Region() const
    {
        for (const LogEntry& entry : m_Kernel.Log()) {
            if (entry.code == ICEAPI_ASIO_TRANSFER) {
                return entry.region;
            }
        }
        return nullptr;
    }

    FakeKernelService m_Kernel;
    std::unique_ptr<TestHost> m_Host;
    IASIO* m_Asio = nullptr;
    std::vector<ASIOBufferInfo> m_Infos;
};

} // namespace asiotest
