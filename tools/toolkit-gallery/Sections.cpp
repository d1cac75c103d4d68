#include "tools/toolkit-gallery/Sections.h"

namespace gallery {

const std::vector<SectionEntry>& Sections()
{
    // Each group of controls adds its entry: title, place, factory.
    static const std::vector<SectionEntry> sections = {
        {"combo boxes and labels", {650, 340, 1260, 640}, CreateCombosAndLabelsSection},
    };
    return sections;
}

} // namespace gallery
