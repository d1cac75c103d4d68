// CResourceList: a device's resources in translated and untranslated form, as two
// parallel CM_RESOURCE_LISTs of fixed capacity (so descriptor pointers handed out
// stay valid while the list lives).
#pragma once

#include "platform/portcls/PortCls.h"

#include <cstddef>
#include <memory>

namespace portcls::detail {

class CResourceList final : public IResourceList, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    CResourceList(PUNKNOWN outerUnknown, ULONG capacity, bool acceptsEntries);

    // Copies every partial descriptor of both lists (they must have as many).
    NTSTATUS CopyFrom(PCM_RESOURCE_LIST translated, PCM_RESOURCE_LIST untranslated);

    STDMETHODIMP_(ULONG) NumberOfEntries() override;
    STDMETHODIMP_(ULONG) NumberOfEntriesOfType(CM_RESOURCE_TYPE type) override;
    STDMETHODIMP_(PCM_PARTIAL_RESOURCE_DESCRIPTOR) FindTranslatedEntry(CM_RESOURCE_TYPE type, ULONG index) override;
    STDMETHODIMP_(PCM_PARTIAL_RESOURCE_DESCRIPTOR) FindUntranslatedEntry(CM_RESOURCE_TYPE type, ULONG index) override;
    STDMETHODIMP_(NTSTATUS) AddEntry(PCM_PARTIAL_RESOURCE_DESCRIPTOR translated,
                                     PCM_PARTIAL_RESOURCE_DESCRIPTOR untranslated) override;
    STDMETHODIMP_(NTSTATUS) AddEntryFromParent(IResourceList* parent, CM_RESOURCE_TYPE type, ULONG index) override;
    STDMETHODIMP_(PCM_RESOURCE_LIST) TranslatedList() override;
    STDMETHODIMP_(PCM_RESOURCE_LIST) UntranslatedList() override;

private:
    class Buffer {
    public:
        explicit Buffer(ULONG capacity);
        PCM_RESOURCE_LIST List() const { return reinterpret_cast<PCM_RESOURCE_LIST>(storage_.get()); }
        PCM_PARTIAL_RESOURCE_DESCRIPTOR At(ULONG index) const;
        ULONG Count() const { return List()->List[0].PartialResourceList.Count; }
        void Append(const CM_PARTIAL_RESOURCE_DESCRIPTOR& descriptor);

    private:
        std::unique_ptr<std::max_align_t[]> storage_;
    };

    // Position of the index'th entry of the type, or -1.
    LONG PositionOf(CM_RESOURCE_TYPE type, ULONG index) const;

    ULONG capacity_;
    bool acceptsEntries_;
    Buffer translated_;
    Buffer untranslated_;
};

}  // namespace portcls::detail
