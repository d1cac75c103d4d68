#include "tools/toolkit-gallery/Sections.h"

namespace gallery {

const std::vector<SectionEntry>& Sections()
{
    // Each group of controls adds its entry: title, place, factory.
    static const std::vector<SectionEntry> sections = {
        {"buttons", {650, 10, 1260, 330}, CreateButtonsSection},
        {"sliders", {10, 470, 640, 730}, CreateSlidersSection},
        {"combo boxes and labels", {650, 340, 1260, 640}, CreateCombosAndLabelsSection},
        {"dialog, tabs, edit, list", {650, 650, 1260, 990}, CreateDialogSection},
    };
    return sections;
}

} // namespace gallery
