# The page's build output (web/dist) compressed into a generated table that is
# compiled into the program. Sets EMBEDDED_SOURCES and the target orv_embedded.
# Without web/dist (npm has not run) a one-page placeholder is embedded, so the
# native build never depends on the page's toolchain.

add_executable(orv_embed tools/embed.cpp)
target_link_libraries(orv_embed PRIVATE PkgConfig::BROTLI)

set(ORV_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

# orv_embed_folder(<out var> <folder> <symbol> <name>): a generated source
# holding <folder>'s files as the table <symbol>.
function(orv_embed_folder out_var folder symbol name)
  # CONFIGURE_DEPENDS: a build re-globs, so added, removed or renamed (hashed)
  # files regenerate the table even when the folder appears after configuring.
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${folder}/*)
  set(out ${ORV_GENERATED_DIR}/${name}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND orv_embed ${folder} ${out} ${symbol}
    DEPENDS orv_embed ${files}
    COMMENT "Embedding ${folder}"
    VERBATIM)
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()

# Each table is compiled once, as an object library, for every target that links it.
orv_embed_folder(embedded_cpp ${CMAKE_SOURCE_DIR}/web/dist orv_embedded_table embedded_files)
add_library(orv_embedded OBJECT ${embedded_cpp})
target_include_directories(orv_embedded PRIVATE ${CMAKE_SOURCE_DIR})
set(EMBEDDED_SOURCES $<TARGET_OBJECTS:orv_embedded>)

# A small page of our own for the host's tests: serving, the bridge in a window.
orv_embed_folder(fixture_cpp ${CMAKE_SOURCE_DIR}/tests/host/fixture_site orv_fixture_table fixture_files)
add_library(orv_fixture_files OBJECT ${fixture_cpp})
target_include_directories(orv_fixture_files PRIVATE ${CMAKE_SOURCE_DIR})
set(ORV_FIXTURE_SOURCES $<TARGET_OBJECTS:orv_fixture_files>)
