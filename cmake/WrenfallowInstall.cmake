# Installation: the public headers, the three libraries, the parity program,
# the wrenfallow-dat archive tool and a CMake package, so that another project can write
#
#   find_package(wrenfallow-dat REQUIRED)
#   target_link_libraries(app PRIVATE wrenfallow::dat)           # the archive library
#   target_link_libraries(checks PRIVATE wrenfallow::case_runner) # the case runner
#
# wrenfallow::io_error and wrenfallow::utf8 come along with either. The
# archive writer is a test and fixture tool of this repository and is not
# installed.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(WRENFALLOW_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/wrenfallow-dat
    CACHE STRING "Where the wrenfallow-dat CMake package files are installed, relative to the prefix")

# The installed names are wrenfallow::<EXPORT_NAME>. Inside this build the
# same names work too, so code moves between an add_subdirectory() build and
# an installed package without renaming (case_runner::case_runner stays).
set_target_properties(wrenfallow_io_error PROPERTIES EXPORT_NAME io_error)
set_target_properties(wrenfallow_utf8 PROPERTIES EXPORT_NAME utf8)
set_target_properties(wrenfallow_dat PROPERTIES EXPORT_NAME dat)
set_target_properties(case_runner PROPERTIES EXPORT_NAME case_runner)
add_library(wrenfallow::case_runner ALIAS case_runner)

# The public headers use std::expected: a consumer compiles them as C++23
# without having to know that.
foreach(target IN ITEMS wrenfallow_io_error wrenfallow_utf8 wrenfallow_dat case_runner)
  target_compile_features(${target} PUBLIC cxx_std_23)
endforeach()

install(TARGETS wrenfallow_io_error wrenfallow_utf8 wrenfallow_dat case_runner
    EXPORT wrenfallow-datTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS dual_did_mapper_parity wrenfallow_dat_tool
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The include trees do not overlap (wrenfallow/io, wrenfallow/utf8,
# wrenfallow/dat, case_runner), so they share one include directory. The
# targets name it "include" in their INSTALL_INTERFACE, hence the fixed
# destination.
install(DIRECTORY
        ${PROJECT_SOURCE_DIR}/crates/io-error/include/
        ${PROJECT_SOURCE_DIR}/crates/utf8/include/
        ${PROJECT_SOURCE_DIR}/crates/wrenfallow-dat/include/
        ${PROJECT_SOURCE_DIR}/crates/case-runner/include/
    DESTINATION include
    FILES_MATCHING PATTERN "*.hpp")

install(EXPORT wrenfallow-datTargets
    NAMESPACE wrenfallow::
    DESTINATION ${WRENFALLOW_INSTALL_CMAKEDIR})

set(WRENFALLOW_BOOST_MIN_VERSION 1.81)

configure_package_config_file(
    ${CMAKE_CURRENT_LIST_DIR}/wrenfallow-datConfig.cmake.in
    ${PROJECT_BINARY_DIR}/wrenfallow-datConfig.cmake
    INSTALL_DESTINATION ${WRENFALLOW_INSTALL_CMAKEDIR})
# Before 1.0 a minor release may change the interface.
write_basic_package_version_file(
    ${PROJECT_BINARY_DIR}/wrenfallow-datConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMinorVersion)
install(FILES
        ${PROJECT_BINARY_DIR}/wrenfallow-datConfig.cmake
        ${PROJECT_BINARY_DIR}/wrenfallow-datConfigVersion.cmake
    DESTINATION ${WRENFALLOW_INSTALL_CMAKEDIR})
