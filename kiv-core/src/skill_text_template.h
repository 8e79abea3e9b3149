/*
 * Declares the guide template that skill_text fills with the command.
 */
#pragma once

#include <string_view>

namespace kiv::core::detail {

extern const std::string_view kSkillTextTemplate;

}  // namespace kiv::core::detail
