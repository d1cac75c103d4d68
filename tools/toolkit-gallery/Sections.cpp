#include "tools/toolkit-gallery/Sections.h"

namespace gallery {

const std::vector<SectionEntry>& Sections()
{
    // Each group of controls adds its entry: title, place, factory.
    static const std::vector<SectionEntry> sections = {
        {"buttons", {650, 10, 1260, 330}, &CreateButtonsSection},
    };
    return sections;
}

} // namespace gallery
