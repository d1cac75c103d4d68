/*
 * Keeps one process-wide book of the GDI handles the wrappers answer for, with a live count for
 * each kind, guarded by a single mutex. Each handle entry records whether it was made or adopted,
 * so Released removes only adopted handles while Freed removes either kind. Window contexts bypass
 * the handle table and move only the DC count. AfxGdiLiveObjects reads the counts under the same
 * lock.
 */
#include "platform/mfc/src/GdiRegistry.h"

#include <array>
#include <mutex>
#include <unordered_map>

namespace afxgdi {
namespace {

// One slot for each kind up to DC, so every kind's value has to fall within the array.
constexpr size_t kKinds = static_cast<size_t>(AfxGdiKind::DC) + 1;

struct Entry {
    AfxGdiKind kind;
    // True for handles entered through Adopted.
    bool foreign;
};

struct Book {
    std::mutex mutex;
    std::unordered_map<HANDLE, Entry> handles;
    std::array<int, kKinds> live = {};
};

Book& TheBook()
{
    // A function-local static, created on first use with thread-safe initialisation.
    static Book book;
    return book;
}

int& Live(Book& book, AfxGdiKind kind) { return book.live[static_cast<size_t>(kind)]; }

void Enter(HANDLE handle, AfxGdiKind kind, bool foreign)
{
    if (handle == nullptr) {
        return;
    }
    Book& book = TheBook();
    const std::lock_guard<std::mutex> lock(book.mutex);
    // A handle already in the book is neither changed nor counted again; a handle Created and then
    // Adopted stays not foreign and counts once.
    if (book.handles.emplace(handle, Entry{kind, foreign}).second) {
        ++Live(book, kind);
    }
}

// Removes the handle when remove says so for its entry.
template <typename Predicate>
void Leave(HANDLE handle, Predicate remove)
{
    Book& book = TheBook();
    const std::lock_guard<std::mutex> lock(book.mutex);
    const auto found = book.handles.find(handle);
    // An unknown handle, or an entry the predicate rejects, leaves both the table and the counts
    // unchanged.
    if (found == book.handles.end() || !remove(found->second)) {
        return;
    }
    // The count is taken down before the erase, while the entry's kind can still be read.
    --Live(book, found->second.kind);
    book.handles.erase(found);
}

} // namespace

void Created(HANDLE handle, AfxGdiKind kind) { Enter(handle, kind, false); }

void Adopted(HANDLE handle, AfxGdiKind kind) { Enter(handle, kind, true); }

void Freed(HANDLE handle)
{
    Leave(handle, [](const Entry&) { return true; });
}

void Released(HANDLE handle)
{
    // Handles a wrapper made stay counted until some wrapper frees them.
    Leave(handle, [](const Entry& entry) { return entry.foreign; });
}

void WindowContextTaken()
{
    Book& book = TheBook();
    const std::lock_guard<std::mutex> lock(book.mutex);
    ++Live(book, AfxGdiKind::DC);
}

void WindowContextGiven()
{
    Book& book = TheBook();
    const std::lock_guard<std::mutex> lock(book.mutex);
    --Live(book, AfxGdiKind::DC);
}

bool KindOf(HGDIOBJ handle, AfxGdiKind* kind)
{
    // A null handle falls through as 0 and gets false.
    switch (handle != nullptr ? GetObjectType(handle) : 0) {
    case OBJ_PEN:
    // Extended pens are counted as pens.
    case OBJ_EXTPEN:
        *kind = AfxGdiKind::Pen;
        return true;
    case OBJ_BRUSH:
        *kind = AfxGdiKind::Brush;
        return true;
    case OBJ_FONT:
        *kind = AfxGdiKind::Font;
        return true;
    case OBJ_BITMAP:
        *kind = AfxGdiKind::Bitmap;
        return true;
    case OBJ_REGION:
        *kind = AfxGdiKind::Region;
        return true;
    default:
        return false;
    }
}

} // namespace afxgdi

int AfxGdiLiveObjects()
{
    afxgdi::Book& book = afxgdi::TheBook();
    const std::lock_guard<std::mutex> lock(book.mutex);
    int total = 0;
    // The total covers every kind, window contexts included.
    for (const int live : book.live) {
        total += live;
    }
    return total;
}

int AfxGdiLiveObjects(AfxGdiKind kind)
{
    afxgdi::Book& book = afxgdi::TheBook();
    const std::lock_guard<std::mutex> lock(book.mutex);
    return afxgdi::Live(book, kind);
}
