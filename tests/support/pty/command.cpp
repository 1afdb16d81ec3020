#include "command.hpp"

#include <utility>

namespace pty {

Command wrapped_in(std::vector<std::string> tool, const Command& program)
{
    Command wrapped = program;
    tool.insert(tool.end(), program.arguments.begin(), program.arguments.end());
    wrapped.arguments = std::move(tool);
    return wrapped;
}

}  // namespace pty
