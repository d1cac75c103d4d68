// The run-time class query: each object answers its own class and every base up to
// CObject, windows found by handle answer as the object that owns them, and dynamically
// creatable classes make new objects by their record.
#include <gtest/gtest.h>

#include "TestResources.h"
#include "platform/mfc/Afx.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// A toolkit-style sheet and page, as the skinned classes derive from the framework's.
class CoolSheet : public CPropertySheet {
    DECLARE_DYNAMIC(CoolSheet)
public:
    explicit CoolSheet(LPCTSTR caption) : CPropertySheet(caption) {}
};
IMPLEMENT_DYNAMIC(CoolSheet, CPropertySheet)

class CoolPage : public CPropertyPage {
    DECLARE_DYNCREATE(CoolPage)
public:
    CoolPage() : CPropertyPage(IDD_PAGE_FIRST) {}
};
IMPLEMENT_DYNCREATE(CoolPage, CPropertyPage)

// No record of its own: it answers as its nearest declared base.
class UndeclaredSheet : public CoolSheet {
public:
    UndeclaredSheet() : CoolSheet(TEXT("undeclared")) {}
};

const CRuntimeClass* const kProbes[] = {
    RUNTIME_CLASS(CObject),       RUNTIME_CLASS(CCmdTarget),     RUNTIME_CLASS(CWnd),
    RUNTIME_CLASS(CDialog),       RUNTIME_CLASS(CPropertyPage),  RUNTIME_CLASS(CoolPage),
    RUNTIME_CLASS(CPropertySheet), RUNTIME_CLASS(CoolSheet),     RUNTIME_CLASS(CButton),
    RUNTIME_CLASS(CStatic),       RUNTIME_CLASS(CWinApp),
};

// The names of the probed classes that the object is a kind of.
std::vector<std::string> KindsOf(const CObject& object)
{
    std::vector<std::string> kinds;
    for (const CRuntimeClass* probe : kProbes) {
        if (object.IsKindOf(probe)) {
            kinds.push_back(probe->m_lpszClassName);
        }
    }
    return kinds;
}

using Names = std::vector<std::string>;

TEST(RuntimeClass, EachObjectIsAKindOfItsClassAndEveryBase)
{
    CWnd wnd;
    CDialog dialog;
    CPropertyPage page(IDD_PAGE_FIRST);
    CoolPage coolPage;
    CPropertySheet sheet;
    UndeclaredSheet undeclared;
    CButton button;
    CSliderCtrl slider;
    CWinApp app;
    CCommandLineInfo commandLine;
    const struct {
        const CObject& object;
        const char* className;
        Names kinds;
    } cases[] = {
        {wnd, "CWnd", {"CObject", "CCmdTarget", "CWnd"}},
        {dialog, "CDialog", {"CObject", "CCmdTarget", "CWnd", "CDialog"}},
        {page, "CPropertyPage", {"CObject", "CCmdTarget", "CWnd", "CDialog", "CPropertyPage"}},
        {coolPage, "CoolPage", {"CObject", "CCmdTarget", "CWnd", "CDialog", "CPropertyPage", "CoolPage"}},
        {sheet, "CPropertySheet", {"CObject", "CCmdTarget", "CWnd", "CPropertySheet"}},
        {undeclared, "CoolSheet", {"CObject", "CCmdTarget", "CWnd", "CPropertySheet", "CoolSheet"}},
        {button, "CButton", {"CObject", "CCmdTarget", "CWnd", "CButton"}},
        {slider, "CSliderCtrl", {"CObject", "CCmdTarget", "CWnd"}},
        {app, "CWinApp", {"CObject", "CCmdTarget", "CWinApp"}},
        {commandLine, "CObject", {"CObject"}}, // declares no record of its own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        EXPECT_STREQ(c.object.GetRuntimeClass()->m_lpszClassName, c.className);
        EXPECT_EQ(KindsOf(c.object), c.kinds);
    }
    EXPECT_FALSE(wnd.IsKindOf(nullptr));
    EXPECT_EQ(DYNAMIC_DOWNCAST(CPropertySheet, &undeclared), &undeclared);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CPropertySheet, &dialog), nullptr);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CPropertySheet, static_cast<CWnd*>(nullptr)), nullptr);
}

TEST(RuntimeClass, OnlyDynCreateClassesMakeObjectsByTheirRecord)
{
    const std::unique_ptr<CObject> page(RUNTIME_CLASS(CoolPage)->CreateObject());
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->GetRuntimeClass()->m_lpszClassName, "CoolPage");
    EXPECT_TRUE(page->IsKindOf(RUNTIME_CLASS(CPropertyPage)));
    EXPECT_EQ(RUNTIME_CLASS(CoolPage)->m_nObjectSize, static_cast<int>(sizeof(CoolPage)));

    const std::unique_ptr<CObject> wnd(RUNTIME_CLASS(CWnd)->CreateObject());
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->GetRuntimeClass(), RUNTIME_CLASS(CWnd));
    EXPECT_EQ(static_cast<CWnd*>(wnd.get())->m_hWnd, nullptr);

    EXPECT_EQ(RUNTIME_CLASS(CDialog)->CreateObject(), nullptr);
    EXPECT_EQ(RUNTIME_CLASS(CPropertySheet)->CreateObject(), nullptr);
    EXPECT_TRUE(RUNTIME_CLASS(CoolPage)->IsDerivedFrom(RUNTIME_CLASS(CDialog)));
    EXPECT_FALSE(RUNTIME_CLASS(CDialog)->IsDerivedFrom(RUNTIME_CLASS(CoolPage)));
}

TEST(RuntimeClass, AWindowFoundByHandleAnswersAsItsOwner)
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES};
    ::InitCommonControlsEx(&controls);
    CoolSheet sheet(TEXT("Kinds"));
    CoolPage page;
    sheet.AddPage(&page);
    ASSERT_TRUE(sheet.Create());

    // A page asks its parent what it is, as the skinned controls ask theirs.
    CWnd* const parent = page.GetParent();
    ASSERT_EQ(parent, &sheet);
    EXPECT_TRUE(parent->IsKindOf(RUNTIME_CLASS(CPropertySheet)));
    EXPECT_TRUE(CWnd::FromHandle(sheet)->IsKindOf(RUNTIME_CLASS(CoolSheet)));

    // A window without an object of ours is a temporary CWnd, and nothing more.
    const HWND raw = ::CreateWindowExA(0, "STATIC", "raw", WS_CHILD, 0, 0, 10, 10, page, nullptr,
                                       ::GetModuleHandle(nullptr), nullptr);
    ASSERT_NE(raw, nullptr);
    CWnd* const temporary = CWnd::FromHandle(raw);
    EXPECT_EQ(temporary->GetRuntimeClass(), RUNTIME_CLASS(CWnd));
    EXPECT_FALSE(temporary->IsKindOf(RUNTIME_CLASS(CStatic)));
    EXPECT_EQ(DYNAMIC_DOWNCAST(CPropertySheet, temporary), nullptr);
    EXPECT_TRUE(temporary->GetParent()->IsKindOf(RUNTIME_CLASS(CoolPage)));
    // The sheet's own tab row has no object either, whatever its window class.
    EXPECT_FALSE(CWnd::FromHandle(::GetDlgItem(sheet, 0x3020))->IsKindOf(RUNTIME_CLASS(CTabCtrl)));

    EXPECT_TRUE(sheet.DestroyWindow());
    CWnd::DeleteTempMap();
}

} // namespace
