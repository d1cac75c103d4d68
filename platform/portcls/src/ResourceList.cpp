/*
 * Builds the IResourceList objects that PcNewResourceList and PcNewResourceSublist hand out. Each
 * CResourceList holds two Buffers of equal capacity. Each Buffer is a CM_RESOURCE_LIST with one
 * full descriptor, and partial descriptors are appended to both buffers in lock step, so position
 * i of the translated buffer pairs with position i of the untranslated one. PcNewResourceList
 * sizes a list to the caller's descriptors, fills it with CopyFrom and refuses later AddEntry
 * calls. PcNewResourceSublist makes an empty list of maximumEntries, which AddEntry or
 * AddEntryFromParent then fill. Lookups by type search the translated buffer and use the position
 * they find in either buffer.
 */
#include "platform/portcls/src/ResourceList.h"

namespace portcls::detail {

namespace {

// Pool tag used by the placement new in both factory functions below.
constexpr ULONG kResourceListTag = 'PcRl';

// Total partial descriptors over every full descriptor, with a null list counting 0; for example,
// full descriptors holding 3 and 2 partials give 5.
ULONG CountOf(PCM_RESOURCE_LIST list)
{
    ULONG count = 0;
    const CM_FULL_RESOURCE_DESCRIPTOR* full = list ? list->List : nullptr;
    for (ULONG i = 0; list && i < list->Count; ++i) {
        const ULONG partials = full->PartialResourceList.Count;
        count += partials;
        // Full descriptors follow each other, each as long as its partial descriptors.
        full = reinterpret_cast<const CM_FULL_RESOURCE_DESCRIPTOR*>(full->PartialResourceList.PartialDescriptors +
                                                                    partials);
    }
    return count;
}

// Calls visit on each partial descriptor in list order, stepping through full descriptors the same
// way CountOf does; a null list visits nothing.
template <class Visit>
void ForEachDescriptor(PCM_RESOURCE_LIST list, Visit visit)
{
    const CM_FULL_RESOURCE_DESCRIPTOR* full = list ? list->List : nullptr;
    for (ULONG i = 0; list && i < list->Count; ++i) {
        const ULONG partials = full->PartialResourceList.Count;
        for (ULONG k = 0; k < partials; ++k) {
            visit(full->PartialResourceList.PartialDescriptors[k]);
        }
        full = reinterpret_cast<const CM_FULL_RESOURCE_DESCRIPTOR*>(full->PartialResourceList.PartialDescriptors +
                                                                    partials);
    }
}

}  // namespace

// CM_RESOURCE_LIST already contains one partial descriptor, so only capacity - 1 more are added; a
// capacity of 0 and a capacity of 1 both give the bare struct.
CResourceList::Buffer::Buffer(ULONG capacity)
{
    const size_t bytes =
        sizeof(CM_RESOURCE_LIST) + (capacity > 1 ? capacity - 1 : 0) * sizeof(CM_PARTIAL_RESOURCE_DESCRIPTOR);
    // The trailing () zero-fills the array, so the partial count starts at 0. The byte size is
    // rounded up to whole elements: 50 bytes with a 16-byte max_align_t take 4 elements, or 64
    // bytes.
    storage_.reset(new std::max_align_t[(bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)]());
    PCM_RESOURCE_LIST list = List();
    // Every entry goes into this single full descriptor, whose interface type and version are set
    // here and are not copied from any source list.
    list->Count = 1;
    list->List[0].InterfaceType = PCIBus;
    list->List[0].PartialResourceList.Version = 1;
    list->List[0].PartialResourceList.Revision = 1;
}

// Does no bounds check. Append only runs after a capacity check, and lookups stay below Count().
PCM_PARTIAL_RESOURCE_DESCRIPTOR CResourceList::Buffer::At(ULONG index) const
{
    return &List()->List[0].PartialResourceList.PartialDescriptors[index];
}

// Writes at the current count, then increments it; the caller must already know the count is below
// capacity, as CopyFrom and AddEntry check.
void CResourceList::Buffer::Append(const CM_PARTIAL_RESOURCE_DESCRIPTOR& descriptor)
{
    ULONG& count = List()->List[0].PartialResourceList.Count;
    *At(count) = descriptor;
    ++count;
}

// Both buffers get the same capacity, which keeps their positions parallel; acceptsEntries decides
// whether AddEntry may grow the list later.
CResourceList::CResourceList(PUNKNOWN outerUnknown, ULONG capacity, bool acceptsEntries)
    : CUnknown(outerUnknown), capacity_(capacity), acceptsEntries_(acceptsEntries), translated_(capacity),
      untranslated_(capacity)
{
}

// Both checks run before anything is copied, so a failure leaves both buffers empty. The two lists
// may spread their descriptors over different numbers of full descriptors; only the totals must
// match and fit within capacity.
NTSTATUS CResourceList::CopyFrom(PCM_RESOURCE_LIST translated, PCM_RESOURCE_LIST untranslated)
{
    if (CountOf(translated) != CountOf(untranslated) || CountOf(translated) > capacity_) {
        return STATUS_INVALID_PARAMETER;
    }
    ForEachDescriptor(translated, [this](const CM_PARTIAL_RESOURCE_DESCRIPTOR& d) { translated_.Append(d); });
    ForEachDescriptor(untranslated, [this](const CM_PARTIAL_RESOURCE_DESCRIPTOR& d) { untranslated_.Append(d); });
    return STATUS_SUCCESS;
}

// Answers only IUnknown and IResourceList. Any other ID clears *object and fails without going to
// CUnknown.
STDMETHODIMP_(NTSTATUS) CResourceList::NonDelegatingQueryInterface(REFIID interfaceId, PVOID* object)
{
    if (IsEqualGUID(interfaceId, IID_IUnknown) || IsEqualGUID(interfaceId, IID_IResourceList)) {
        *object = static_cast<IResourceList*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    *object = nullptr;
    return STATUS_INVALID_PARAMETER;
}

// index counts down on each match, giving the translated position of the (index+1)-th entry of
// that type: types [Port, Interrupt, Port] with Port and index 1 give 2.
LONG CResourceList::PositionOf(CM_RESOURCE_TYPE type, ULONG index) const
{
    for (ULONG i = 0; i < translated_.Count(); ++i) {
        if (translated_.At(i)->Type == type && index-- == 0) {
            return static_cast<LONG>(i);
        }
    }
    return -1;
}

// Both buffers always hold the same count, so the translated one answers for both.
STDMETHODIMP_(ULONG) CResourceList::NumberOfEntries() { return translated_.Count(); }

STDMETHODIMP_(ULONG) CResourceList::NumberOfEntriesOfType(CM_RESOURCE_TYPE type)
{
    ULONG count = 0;
    for (ULONG i = 0; i < translated_.Count(); ++i) {
        count += translated_.At(i)->Type == type ? 1 : 0;
    }
    return count;
}

STDMETHODIMP_(PCM_PARTIAL_RESOURCE_DESCRIPTOR) CResourceList::FindTranslatedEntry(CM_RESOURCE_TYPE type, ULONG index)
{
    const LONG position = PositionOf(type, index);
    return position < 0 ? nullptr : translated_.At(static_cast<ULONG>(position));
}

// The position is found by type in the translated buffer, so the untranslated entry's own Type is
// never compared.
STDMETHODIMP_(PCM_PARTIAL_RESOURCE_DESCRIPTOR) CResourceList::FindUntranslatedEntry(CM_RESOURCE_TYPE type, ULONG index)
{
    const LONG position = PositionOf(type, index);
    return position < 0 ? nullptr : untranslated_.At(static_cast<ULONG>(position));
}

// Null pointers fail with STATUS_INVALID_PARAMETER. A list made by PcNewResourceList, or a full
// sublist, fails with STATUS_INSUFFICIENT_RESOURCES.
STDMETHODIMP_(NTSTATUS) CResourceList::AddEntry(PCM_PARTIAL_RESOURCE_DESCRIPTOR translated,
                                                PCM_PARTIAL_RESOURCE_DESCRIPTOR untranslated)
{
    if (!translated || !untranslated) {
        return STATUS_INVALID_PARAMETER;
    }
    if (!acceptsEntries_ || translated_.Count() >= capacity_) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    translated_.Append(*translated);
    untranslated_.Append(*untranslated);
    return STATUS_SUCCESS;
}

// Takes the parent's pair at the same type and index through the parent's own Find methods; an
// entry missing in either form fails before anything is added.
STDMETHODIMP_(NTSTATUS) CResourceList::AddEntryFromParent(IResourceList* parent, CM_RESOURCE_TYPE type, ULONG index)
{
    if (!parent) {
        return STATUS_INVALID_PARAMETER;
    }
    PCM_PARTIAL_RESOURCE_DESCRIPTOR translated = parent->FindTranslatedEntry(type, index);
    PCM_PARTIAL_RESOURCE_DESCRIPTOR untranslated = parent->FindUntranslatedEntry(type, index);
    if (!translated || !untranslated) {
        return STATUS_INVALID_PARAMETER;
    }
    return AddEntry(translated, untranslated);
}

STDMETHODIMP_(PCM_RESOURCE_LIST) CResourceList::TranslatedList() { return translated_.List(); }

STDMETHODIMP_(PCM_RESOURCE_LIST) CResourceList::UntranslatedList() { return untranslated_.List(); }

}  // namespace portcls::detail

using portcls::detail::CResourceList;

namespace {

// Hands out the IResourceList interface with one AddRef taken through it for the caller.
NTSTATUS HandOut(CResourceList* list, PRESOURCELIST* outResourceList)
{
    *outResourceList = static_cast<IResourceList*>(list);
    (*outResourceList)->AddRef();
    return STATUS_SUCCESS;
}

}  // namespace

// *outResourceList is set to null first, so it reads null on every failure after the argument
// check. The capacity is the translated total, so CopyFrom fails when the untranslated total
// differs; two null lists give an empty list.
NTSTATUS PcNewResourceList(PRESOURCELIST* outResourceList, PUNKNOWN outerUnknown, POOL_TYPE poolType,
                           PCM_RESOURCE_LIST translatedResources, PCM_RESOURCE_LIST untranslatedResources)
{
    if (!outResourceList) {
        return STATUS_INVALID_PARAMETER;
    }
    *outResourceList = nullptr;
    const ULONG count = portcls::detail::CountOf(translatedResources);
    auto* list = new (poolType, portcls::detail::kResourceListTag) CResourceList(outerUnknown, count, false);
    if (!list) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    const NTSTATUS status = list->CopyFrom(translatedResources, untranslatedResources);
    if (!NT_SUCCESS(status)) {
        // No reference has been handed out yet, so the object is deleted directly.
        delete list;
        return status;
    }
    return HandOut(list, outResourceList);
}

// maximumEntries becomes the fixed capacity. parentList is only checked for null and is not
// stored; entries come from a parent later through AddEntryFromParent.
NTSTATUS PcNewResourceSublist(PRESOURCELIST* outResourceList, PUNKNOWN outerUnknown, POOL_TYPE poolType,
                              PRESOURCELIST parentList, ULONG maximumEntries)
{
    if (!outResourceList || !parentList || maximumEntries == 0) {
        return STATUS_INVALID_PARAMETER;
    }
    *outResourceList = nullptr;
    auto* list = new (poolType, portcls::detail::kResourceListTag) CResourceList(outerUnknown, maximumEntries, true);
    if (!list) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    return HandOut(list, outResourceList);
}
