// AsioKRV5Cpl.exe under Wine against a krv5-card of the host build: the ctest fixture
// starts the card host and names it in KRV5_CARD. The test drives the program's window
// by its control ids and checks through its own KRV5Api what the card took. Card71
// tests expect a 7.1 board, Card51 tests a 5.1 board, NoCard tests no card host.
#include "api/KRV5Api.h"
#include "asio/controlpanel/ControlPanelIds.h"
#include "asio/controlpanel/tests/CplProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace asiocpltest;

// The card seen by the test, beside the program's own view of it.
class CardFixture : public testing::Test {
protected:
    // Every test starts from the internal clock, no rate lock and 44100 Hz, the state the window
    // tests expect before they change anything; each setter must answer 0.
    void SetUp() override
    {
        ASSERT_EQ(api_.InitializeDriver(), 1) << "no card host at KRV5_CARD";
        card_ = api_.m_pSndHw[0];
        ASSERT_NE(card_, nullptr);
        ASSERT_EQ(Set(&CSndHw::GetSetClockSource, 0), 0u);
        ASSERT_EQ(Set(&CSndHw::GetSetSRLocked, 0), 0u);
        ASSERT_EQ(Set(&CSndHw::GetSetSampleRate, 44100), 0u);
    }

    // Set hands the card member a pointer to the value together with 1, and Get hands it one with
    // 0 and returns what the member wrote back; both treat a return of 0 as accepted.
    unsigned long Set(unsigned long (CSndHw::*member)(unsigned long*, unsigned char), unsigned long value)
    {
        return (card_->*member)(&value, 1);
    }

    unsigned long Get(unsigned long (CSndHw::*member)(unsigned long*, unsigned char))
    {
        unsigned long value = 0;
        EXPECT_EQ((card_->*member)(&value, 0), 0u);
        return value;
    }

    // The card fills at most 12 entries of the zeroed list, and unfilled slots stay 0 and are
    // dropped: a card that lists 128, 256 and 512 gives exactly those three, to compare with the
    // combo's item data.
    std::vector<unsigned long> LatencyListWithoutZeros()
    {
        std::vector<unsigned long> list(12, 0);
        EXPECT_EQ(card_->GetAsioBufLatencyList(list.data(), 12), 0u);
        std::erase(list, 0ul);
        return list;
    }

    // The program re-reads the card once a second; a test does not wait for that.
    static void Refresh(const CplProcess& cpl) { SendMessageA(cpl.Window(), WM_TIMER, IDT_REFRESH, 0); }

    CKRv5Api api_;
    CSndHw* card_ = nullptr;
};

// Uses a window of its own, which is checked, photographed and closed, so the caller's next
// CplProcess starts a new program.
void ExpectWindowShowsBoard(const char* boardName, const std::string& screenshot)
{
    CplProcess cpl("-ASIO");
    ASSERT_NE(cpl.Window(), nullptr) << "AsioKRV5Cpl.exe showed no window";
    EXPECT_EQ(WindowText(cpl.Window()), ASIO_CPL_TITLE);
    EXPECT_NE(WindowText(cpl.Item(IDC_CARD_NAME)).find(boardName), std::string::npos)
        << WindowText(cpl.Item(IDC_CARD_NAME));
    EXPECT_TRUE(SaveScreenshot(cpl.Window(), screenshot));
    // Close is true only when the program ended within 10 s of its Cancel click.
    EXPECT_TRUE(cpl.Close());
}

using Card71 = CardFixture;
using Card51 = CardFixture;

TEST_F(Card71, ShowsTheBoardTheBlockSizesAndTheClock)
{
    ExpectWindowShowsBoard("Vantrel 7.1 Harbor (board id 0x1145)", "asio-cpl-7.1.bmp");

    CplProcess cpl("-ASIO");
    ASSERT_NE(cpl.Window(), nullptr);
    // The combo's entries must be the card's latency list in the same order, with the card's
    // current block size selected.
    const std::vector<unsigned long> sizes = ComboValues(cpl.Item(IDC_BLOCK_SIZE));
    EXPECT_EQ(sizes, LatencyListWithoutZeros());
    EXPECT_FALSE(sizes.empty());
    EXPECT_EQ(SelectedComboValue(cpl.Item(IDC_BLOCK_SIZE)), card_->GetAsioBufLatency());
    EXPECT_EQ(SelectedComboValue(cpl.Item(IDC_SAMPLE_RATE)), 44100u);
    EXPECT_EQ(WindowText(cpl.Item(IDC_CLOCK_SOURCE)), "Internal");
    EXPECT_NE(WindowText(cpl.Item(IDC_BLOCK_LATENCY)).find("at 44100 Hz"), std::string::npos);
}

TEST_F(Card71, PickingABlockSizeSetsTheCardsAsioSetting)
{
    const unsigned long before = card_->GetAsioBufLatency();
    CplProcess cpl("-ASIO");
    ASSERT_NE(cpl.Window(), nullptr);
    // Two sizes in a row, so the second pick replaces a selection that the first one made; an
    // empty status line means no refusal was shown.
    for (const unsigned long samples : {256ul, 192ul}) {
        SCOPED_TRACE(samples);
        ASSERT_TRUE(PickComboValue(cpl.Window(), IDC_BLOCK_SIZE, samples));
        EXPECT_EQ(card_->GetAsioBufLatency(), samples);
        EXPECT_EQ(SelectedComboValue(cpl.Item(IDC_BLOCK_SIZE)), samples);
        EXPECT_EQ(WindowText(cpl.Item(IDC_STATUS)), "");
    }
    // A change made elsewhere shows at the next refresh.
    ASSERT_EQ(card_->SetAsioBufLatency(before), 0u);
    Refresh(cpl);
    EXPECT_EQ(SelectedComboValue(cpl.Item(IDC_BLOCK_SIZE)), before);
}

TEST_F(Card71, PickingARateSetsItAndOtherChangesShowAtTheRefresh)
{
    // An empty argument list must open the same window as -ASIO.
    CplProcess cpl("");
    ASSERT_NE(cpl.Window(), nullptr);
    ASSERT_TRUE(PickComboValue(cpl.Window(), IDC_SAMPLE_RATE, 48000));
    EXPECT_EQ(Get(&CSndHw::GetSetSampleRate), 48000u);
    EXPECT_EQ(WindowText(cpl.Item(IDC_STATUS)), "");
    // The latency text follows the new rate at once, without waiting for a refresh.
    EXPECT_NE(WindowText(cpl.Item(IDC_BLOCK_LATENCY)).find("at 48000 Hz"), std::string::npos);

    // These are set through the test's own view of the card, behind the window's back, and only
    // the refresh makes them visible; clock source 1 must show as S/PDIF in and 0 as Internal.
    ASSERT_EQ(Set(&CSndHw::GetSetSampleRate, 96000), 0u);
    ASSERT_EQ(Set(&CSndHw::GetSetClockSource, 1), 0u);
    Refresh(cpl);
    EXPECT_EQ(SelectedComboValue(cpl.Item(IDC_SAMPLE_RATE)), 96000u);
    EXPECT_NE(WindowText(cpl.Item(IDC_CLOCK_SOURCE)).find("S/PDIF in"), std::string::npos)
        << WindowText(cpl.Item(IDC_CLOCK_SOURCE));
    ASSERT_EQ(Set(&CSndHw::GetSetClockSource, 0), 0u);
    Refresh(cpl);
    EXPECT_EQ(WindowText(cpl.Item(IDC_CLOCK_SOURCE)), "Internal");
}

TEST_F(Card71, ARefusedRateIsReportedAndTheCardsRateShown)
{
    struct Case {
        const char* name;
        unsigned long (CSndHw::*member)(unsigned long*, unsigned char);
        const char* reason;
    };
    const Case cases[] = {
        {"locked", &CSndHw::GetSetSRLocked, "The card refused 22050 Hz: the sample rate is locked. It runs at 44100 Hz."},
        {"S/PDIF clock", &CSndHw::GetSetClockSource, "The card refused 22050 Hz: the clock follows the S/PDIF input"},
    };
    // Each case gets a new program, so the previous case's status text cannot carry over, and the
    // card is set back to 0 at the end, so the next case starts unlocked on the internal clock.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CplProcess cpl("-ASIO");
        ASSERT_NE(cpl.Window(), nullptr);
        // Set after the window is up, so the refusal comes from the card at the moment of the
        // pick.
        ASSERT_EQ(Set(c.member, 1), 0u);
        ASSERT_TRUE(PickComboValue(cpl.Window(), IDC_SAMPLE_RATE, 22050));
        EXPECT_EQ(Get(&CSndHw::GetSetSampleRate), 44100u);
        // rfind at position 0 is a prefix test, since the S/PDIF reason is only the start of the
        // status text.
        EXPECT_EQ(WindowText(cpl.Item(IDC_STATUS)).rfind(c.reason, 0), 0u) << WindowText(cpl.Item(IDC_STATUS));
        EXPECT_EQ(SelectedComboValue(cpl.Item(IDC_SAMPLE_RATE)), 44100u);
        if (c.member == &CSndHw::GetSetSRLocked) {
            EXPECT_TRUE(SaveScreenshot(cpl.Window(), "asio-cpl-refused.bmp"));
        }
        ASSERT_EQ(Set(c.member, 0), 0u);
    }
}

TEST_F(Card51, ShowsTheBoardAndSetsTheBlockSize)
{
    ExpectWindowShowsBoard("Vantrel 5.1 Tundra (board id 0x1147)", "asio-cpl-5.1.bmp");

    const unsigned long before = card_->GetAsioBufLatency();
    // An unknown argument must still open the window and not the usage text.
    CplProcess cpl("--some-other-argument");
    ASSERT_NE(cpl.Window(), nullptr);
    EXPECT_EQ(ComboValues(cpl.Item(IDC_BLOCK_SIZE)), LatencyListWithoutZeros());
    ASSERT_TRUE(PickComboValue(cpl.Window(), IDC_BLOCK_SIZE, 256));
    EXPECT_EQ(card_->GetAsioBufLatency(), 256u);
    // Puts back the block size the card had, so later tests see the card as it was.
    ASSERT_EQ(card_->SetAsioBufLatency(before), 0u);
}

// A plain TEST and not CardFixture, since that SetUp would fail without a card host; the window
// found here is the error message box, which carries the same title as the dialog.
TEST(NoCard, ACardHostThatDoesNotAnswerIsReportedAndTheProgramEnds)
{
    // Port 9 (discard) has no card host on a loopback address.
    CplProcess cpl("-ASIO", "127.0.0.1:9");
    ASSERT_NE(cpl.Window(), nullptr) << "no message box";
    EXPECT_EQ(WindowText(cpl.Window()), ASIO_CPL_TITLE);
    // The message box's text sits in a Static child, which is found by its class because the box
    // has no known control id.
    const std::vector<std::string> texts = ChildTexts(cpl.Window(), "Static");
    const bool explained = std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
        return text.find("The KRV5 driver does not answer") != std::string::npos &&
               text.find("KRV5_CARD") != std::string::npos;
    });
    EXPECT_TRUE(explained);
    EXPECT_TRUE(SaveScreenshot(cpl.Window(), "asio-cpl-no-card.bmp"));
    // OK dismisses the box, and WinMain then returns 1 for a driver that does not answer.
    cpl.Close(IDOK);
    EXPECT_EQ(cpl.WaitForExit(), 1);
}

} // namespace
