# The game's components: one library, each folder adding its own sources.
add_library(stackfort_game STATIC)
target_link_libraries(stackfort_game PUBLIC stackfort_platform PRIVATE stackfort_warnings)

add_subdirectory(progress)
add_subdirectory(waves)
add_subdirectory(hero)
add_subdirectory(base)
add_subdirectory(army)
add_subdirectory(ui)
add_subdirectory(services)
