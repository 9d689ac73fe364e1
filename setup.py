"""The extension kvo._kvo for pip (pyproject.toml has the rest): built by the project's CMake
build, configured for this interpreter with neither tests nor programs, and only its target
(with the library and, where libmseed is found, the miniSEED writer) built.

CMAKE_ARGS in the environment adds options to the configure (as -DKVO2ASCII_MSEED=OFF);
CMAKE_BUILD_PARALLEL_LEVEL sets the build's jobs. Every build is configured afresh from these
(the compiled objects are kept). The source distribution holds what the build reads
(MANIFEST.in).
"""

import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import sysconfig

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE_DIR = pathlib.Path(__file__).resolve().parent


def project_version():
    """The version in CMakeLists.txt's project() call."""
    text = (SOURCE_DIR / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"^project\(\w+\s+VERSION\s+([0-9.]+)", text, re.MULTILINE)
    if not match:
        sys.exit("CMakeLists.txt names no project version")
    return match.group(1)


class CMakeBuild(build_ext):
    """Builds each extension as the CMake target named in its sources' place."""

    def build_extension(self, ext):
        cmake = shutil.which("cmake")
        if cmake is None:
            sys.exit("the module is built with CMake 3.20 or later, which is not on the PATH "
                     "(Debian: apt-get install cmake g++ make)")
        build_dir = pathlib.Path(self.build_temp).resolve() / "cmake"
        # Configured afresh, as cmake --fresh does (CMake 3.24): a cache of an earlier build
        # would keep its source folder (a moved clone fails to configure) and the options of
        # its CMAKE_ARGS (a build without miniSEED would stay so).
        (build_dir / "CMakeCache.txt").unlink(missing_ok=True)
        shutil.rmtree(build_dir / "CMakeFiles", ignore_errors=True)
        configure = [cmake, "-S", str(SOURCE_DIR), "-B", str(build_dir),
                     "-DCMAKE_BUILD_TYPE=" + ("Debug" if self.debug else "Release"),
                     "-DKVO2ASCII_TESTS=OFF", "-DKVO2ASCII_PYTHON=ON",
                     "-DPython3_EXECUTABLE=" + sys.executable]
        try:
            import pybind11  # from the build's requirements, where pip installed them
            configure.append("-Dpybind11_DIR=" + pybind11.get_cmake_dir())
        except (ImportError, AttributeError):
            pass  # pybind11's CMake package from the system (Debian: pybind11-dev)
        configure += shlex.split(os.environ.get("CMAKE_ARGS", ""))
        subprocess.run(configure, check=True)
        build = [cmake, "--build", str(build_dir), "--target", ext.target]
        if "CMAKE_BUILD_PARALLEL_LEVEL" not in os.environ:
            build += ["--parallel", str(self.parallel or os.cpu_count() or 1)]
        subprocess.run(build, check=True)
        built = build_dir / "python" / "kvo" / ("_kvo" + sysconfig.get_config_var("EXT_SUFFIX"))
        destination = pathlib.Path(self.get_ext_fullpath(ext.name))
        destination.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, destination)


class CMakeExtension(Extension):
    def __init__(self, name, target):
        super().__init__(name, sources=[])
        self.target = target


setup(
    version=project_version(),
    # Here rather than in pyproject.toml, where setuptools 66 (Debian 12) calls them beta.
    packages=["kvo"],
    package_dir={"": "python"},
    # The stubs of the extension and of Header's fields, and the mark of a typed package.
    package_data={"kvo": ["py.typed", "*.pyi"]},
    ext_modules=[CMakeExtension("kvo._kvo", target="kvo_python")],
    cmdclass={"build_ext": CMakeBuild},
    # Out of the way of the CMake build folders the README uses (build/).
    options={"build": {"build_base": "build-pip"}},
)
