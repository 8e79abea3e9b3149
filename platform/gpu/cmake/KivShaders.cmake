include_guard(GLOBAL)
# kiv_shaders(<target> <header-dir> <glsl files>...)
# Compiles each GLSL file to SPIR-V with glslc at build time and embeds it as a
# uint32_t array in <header-dir>/<name>_spv.h (name = file name with '.' -> '_').
find_program(KIV_GLSLC glslc REQUIRED)
function(kiv_shaders target)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/spirv)
  file(MAKE_DIRECTORY ${out_dir})
  set(headers)
  foreach(src IN LISTS ARGN)
    get_filename_component(name ${src} NAME)
    string(REPLACE "." "_" var ${name})
    set(header ${out_dir}/${var}_spv.h)
    set(raw ${out_dir}/${var}.inc)
    add_custom_command(
      OUTPUT ${header}
      COMMAND ${KIV_GLSLC} --target-env=vulkan1.2 -mfmt=num -MD -MF ${raw}.d
              -I ${CMAKE_CURRENT_SOURCE_DIR}/shaders -o ${raw} ${CMAKE_CURRENT_SOURCE_DIR}/${src}
      COMMAND ${CMAKE_COMMAND} -DRAW=${raw} -DHEADER=${header} -DVAR=${var}
              -P ${CMAKE_SOURCE_DIR}/platform/gpu/cmake/embed_spirv.cmake
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${src} ${CMAKE_SOURCE_DIR}/platform/gpu/cmake/embed_spirv.cmake
      DEPFILE ${raw}.d
      COMMENT "glslc ${name}"
      VERBATIM)
    list(APPEND headers ${header})
  endforeach()
  target_sources(${target} PRIVATE ${headers})
  target_include_directories(${target} PRIVATE ${out_dir})
endfunction()
