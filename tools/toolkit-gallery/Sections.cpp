#include "tools/toolkit-gallery/Sections.h"

namespace gallery {

std::unique_ptr<Section> CreateDialogSection(HWND panel);

const std::vector<SectionEntry>& Sections()
{
    // Each group of controls adds its entry: title, place, factory.
    static const std::vector<SectionEntry> sections = {
        {"dialog, tabs, edit, list", {650, 650, 1260, 990}, CreateDialogSection},
    };
    return sections;
}

} // namespace gallery
