#include "start_screen.hpp"

namespace dos_cases {

StartScreen start_screen(const DosCase& c)
{
    const behaviours::Case& b = c.behaviour;
    StartScreen start;
    for (int page = 0; page < page_count(c.video); ++page)
        start.page_fills.push_back(page == c.video.page ? Cell{' ', background_attribute}
                                                        : other_page_marker);
    if (b.start_row > 0)
        for (std::size_t i = 0; i < behaviours::earlier_output.size(); ++i)
            start.on_active_page.push_back({b.start_row - 1,
                                            static_cast<int>(i),
                                            {behaviours::earlier_output[i], background_attribute}});
    start.on_active_page.push_back({b.start_row, b.start_column, {' ', c.start_attribute}});
    return start;
}

}  // namespace dos_cases
