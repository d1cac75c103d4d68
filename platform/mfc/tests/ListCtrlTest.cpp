// The list view control: its items, columns, selection and colours, and its own
// notifications reflected back to it from the dialog it lives in.
#include <gtest/gtest.h>

#include "platform/mfc/Afx.h"

#include <string>

namespace {

// Tests a list view wrapper inside a dialog built from an in-memory template. The fixture creates
// the dialog and subclasses its report-mode list into a WatchedList, and each test then drives the
// list through its methods. WatchedList's reflected handlers count insert and delete
// notifications. Organizer counts only the notifications the list leaves unmapped, so comparing
// the two sets of counters shows which map a notification reached. Fill appends at the current
// item count, so successive calls accumulate items.
constexpr WORD kListId = 300;

// Counts its reflected notifications, as the skinned list does to know when to clear.
class WatchedList : public CListCtrl {
public:
    // Returned from LVN_DELETEALLITEMS. A test sets it before DeleteAllItems to choose whether
    // per-item LVN_DELETEITEM notifications follow.
    LRESULT deleteAllAnswer = 0;
    // These counters are reset by the test between cases, and each reflected handler adds one per
    // notification it receives.
    int deletedAll = 0;
    int deleted = 0;
    int inserted = 0;

protected:
    afx_msg void OnDeleteAllItems(NMHDR*, LRESULT* pResult)
    {
        ++deletedAll;
        *pResult = deleteAllAnswer; // TRUE: no LVN_DELETEITEM for each item
    }
    afx_msg void OnDeleteItem(NMHDR*, LRESULT*) { ++deleted; }
    afx_msg void OnInsertItem(NMHDR*, LRESULT*) { ++inserted; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(WatchedList, CListCtrl)
    ON_NOTIFY_REFLECT(LVN_DELETEALLITEMS, OnDeleteAllItems)
    ON_NOTIFY_REFLECT(LVN_DELETEITEM, OnDeleteItem)
    ON_NOTIFY_REFLECT(LVN_INSERTITEM, OnInsertItem)
END_MESSAGE_MAP()

// The organizer's shape: a dialog from memory holding the list; it sees only what the
// list leaves unhandled.
class Organizer : public CDialog {
public:
    // Counts only notifications the list's own map did not take. Because the list maps
    // LVN_INSERTITEM itself, insertsSeen stays 0 while the list is subclassed.
    int insertsSeen = 0;
    int changesSeen = 0;

protected:
    afx_msg void OnInsertItem(NMHDR*, LRESULT*) { ++insertsSeen; }
    afx_msg void OnItemChanged(NMHDR*, LRESULT*) { ++changesSeen; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Organizer, CDialog)
    ON_NOTIFY(LVN_INSERTITEM, kListId, OnInsertItem)
    ON_NOTIFY(LVN_ITEMCHANGED, kListId, OnItemChanged)
END_MESSAGE_MAP()

class ListCtrl : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list view class must be registered before CreateIndirect creates the template's
        // SysListView32 item.
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
        ::InitCommonControlsEx(&controls);
        CDialogTemplateBuilder builder(WS_POPUP | WS_CAPTION, {0, 0, 200, 120}, "Organize");
        builder.SetFont(11, "Arial");
        // LVS_REPORT gives the stacked-row layout that GetItemRect is checked against.
        builder.AddItem("SysListView32", kListId, WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS,
                        {7, 7, 186, 80}, "");
        ASSERT_TRUE(dialog.CreateIndirect(builder.GetTemplate()));
        // Attaches the existing control to the list object, so its reflected notifications reach
        // WatchedList's map.
        ASSERT_TRUE(list.SubclassDlgItem(kListId, &dialog));
    }
    // Destroying the dialog also destroys the subclassed list inside it.
    void TearDown() override { dialog.DestroyWindow(); }

    void Fill(std::initializer_list<const char*> names)
    {
        int index = list.GetItemCount();
        for (const char* name : names) {
            // InsertItem returns the new item's index, so appending at the end must give back
            // index. For example, after three items the next one lands at 3.
            ASSERT_EQ(list.InsertItem(index, name), index);
            ++index;
        }
    }

    Organizer dialog;
    WatchedList list;
};

TEST_F(ListCtrl, DeletingAllItemsReachesTheListsOwnMapWithItsAnswer)
{
    struct Case {
        LRESULT answer;
        int deletedEach;
    };
    // With answer 0 the control sends one LVN_DELETEITEM per item, three here. With TRUE it sends
    // none.
    for (const Case c : {Case{0, 3}, Case{TRUE, 0}}) {
        SCOPED_TRACE(c.answer);
        list.deleteAllAnswer = c.answer;
        // The previous round emptied the list, so Fill starts again at index 0.
        list.deletedAll = list.deleted = list.inserted = 0;
        Fill({"Dark", "Ice", "Sand"});
        EXPECT_EQ(list.inserted, 3);
        EXPECT_EQ(dialog.insertsSeen, 0) << "the list handled its own notification";

        EXPECT_TRUE(list.DeleteAllItems());
        EXPECT_EQ(list.deletedAll, 1);
        EXPECT_EQ(list.deleted, c.deletedEach);
        EXPECT_EQ(list.GetItemCount(), 0);
    }
    // DeleteItem sends one LVN_DELETEITEM whatever deleteAllAnswer holds. Deleting index 0 a
    // second time fails because the list is then empty.
    Fill({"One"});
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(list.deleted, 1);
    EXPECT_FALSE(list.DeleteItem(0)) << "no such item";
}

TEST_F(ListCtrl, ItemsColumnsAndSelectionAreKept)
{
    EXPECT_EQ(list.InsertColumn(0, TEXT("Name"), LVCFMT_LEFT, 120), 0);
    EXPECT_EQ(list.InsertColumn(1, TEXT("Kind")), 1);
    EXPECT_EQ(list.GetColumnWidth(0), 120);
    Fill({"- Default -", "Dark", "Ice"});
    const std::string longName(300, 'n');
    EXPECT_TRUE(list.SetItemText(1, 1, TEXT("built-in")));
    // A 300-character text checks that GetItemText returns every character.
    EXPECT_TRUE(list.SetItemText(2, 0, longName.c_str()));
    EXPECT_EQ(list.GetItemText(1, 1), "built-in");
    EXPECT_EQ(list.GetItemText(2, 0), longName);
    // A subitem that was never set reads back as an empty string.
    EXPECT_EQ(list.GetItemText(0, 1), "");
    EXPECT_TRUE(list.SetItemData(1, 9));
    EXPECT_EQ(list.GetItemData(1), 9u);

    LVFINDINFO find = {};
    find.flags = LVFI_STRING;
    find.psz = TEXT("Dark");
    EXPECT_EQ(list.FindItem(&find), 1);
    // With nStart 1 the search begins at item 2, so the match at item 1 is missed and the result
    // is -1.
    EXPECT_EQ(list.FindItem(&find, 1), -1) << "the search starts after nStart";

    const int changesBefore = dialog.changesSeen;
    // Selecting item 2 makes the control send LVN_ITEMCHANGED. WatchedList does not map it, so it
    // reaches Organizer's ON_NOTIFY entry.
    EXPECT_TRUE(list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_GT(dialog.changesSeen, changesBefore) << "what the list does not map reaches the dialog";
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
    // GetNextItem searches after the given index, so starting from 2 finds no later selected item.
    EXPECT_EQ(list.GetNextItem(2, LVNI_SELECTED), -1);
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    EXPECT_EQ(list.GetItemState(2, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
    list.SetSelectionMark(2);
    EXPECT_EQ(list.GetSelectionMark(), 2);
    EXPECT_TRUE(list.EnsureVisible(2, FALSE));

    RECT first = {};
    RECT third = {};
    EXPECT_TRUE(list.GetItemRect(0, &first, LVIR_BOUNDS));
    EXPECT_TRUE(list.GetItemRect(2, &third, LVIR_BOUNDS));
    EXPECT_GT(first.right, first.left);
    // Rows share one height, so item 2's top lies two row heights below item 0's.
    EXPECT_EQ(third.top - first.top, 2 * (first.bottom - first.top)) << "report rows stack";
}

TEST_F(ListCtrl, ColoursAndExtendedStylesAreKept)
{
    // The skinned list draws on a colour key.
    EXPECT_TRUE(list.SetBkColor(RGB(255, 0, 255)));
    EXPECT_TRUE(list.SetTextBkColor(RGB(255, 0, 255)));
    EXPECT_TRUE(list.SetTextColor(RGB(10, 20, 30)));
    EXPECT_EQ(list.GetBkColor(), RGB(255, 0, 255));
    EXPECT_EQ(list.GetTextBkColor(), RGB(255, 0, 255));
    EXPECT_EQ(list.GetTextColor(), RGB(10, 20, 30));

    const DWORD before = list.GetExtendedStyle();
    // SetExtendedStyle returns the previous extended style, so the result must equal what
    // GetExtendedStyle reported just before.
    EXPECT_EQ(list.SetExtendedStyle(LVS_EX_FULLROWSELECT), before);
    EXPECT_EQ(list.GetExtendedStyle(), static_cast<DWORD>(LVS_EX_FULLROWSELECT));
}

TEST_F(ListCtrl, AListCreatedByItsClassBelongsToItsObject)
{
    WatchedList created;
    // Create makes a new list as a child of the dialog with id 301. No subclassing is needed
    // because the object owns the window from creation.
    ASSERT_TRUE(created.Create(WS_VISIBLE | LVS_LIST, RECT{0, 0, 100, 100}, &dialog, 301));
    // The permanent entry points at this object, which is why its reflected insert handler counts
    // the insert.
    EXPECT_EQ(CWnd::FromHandlePermanent(created), &created);
    EXPECT_EQ(created.InsertItem(0, TEXT("x")), 0);
    EXPECT_EQ(created.inserted, 1);
}

} // namespace
