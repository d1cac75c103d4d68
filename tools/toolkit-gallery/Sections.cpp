#include "tools/toolkit-gallery/Sections.h"

namespace gallery {

const std::vector<SectionEntry>& Sections()
{
    // Each group of controls adds its entry: title, place, factory.
    static const std::vector<SectionEntry> sections = {
        {"sliders", {10, 470, 640, 730}, CreateSlidersSection},
    };
    return sections;
}

} // namespace gallery
