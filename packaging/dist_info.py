"""Writes the metadata folder NAME-VERSION.dist-info of the Python package kvo from
pyproject.toml, for the installs that do not go through pip (cmake --install, the Debian
package python3-kvo): METADATA and entry_points.txt (the command kvo and the ObsPy plugin), so
that importlib.metadata finds the package and its entry points there as it
finds them after pip install.

    python3 packaging/dist_info.py PYPROJECT VERSION FOLDER

VERSION is the project's (CMake's PROJECT_VERSION); the folder is made in FOLDER, replacing
any earlier NAME-*.dist-info there.
"""

import pathlib
import shutil
import sys

try:
    import tomllib
except ModuleNotFoundError:  # Python before 3.11
    import tomli as tomllib


def metadata(project, version):
    lines = ["Metadata-Version: 2.1", f"Name: {project['name']}", f"Version: {version}"]
    if "description" in project:
        lines.append(f"Summary: {project['description']}")
    if "license" in project:
        lines.append(f"License: {project['license'].get('text', '')}")
    if "requires-python" in project:
        lines.append(f"Requires-Python: {project['requires-python']}")
    lines += [f"Requires-Dist: {requirement}" for requirement in project.get("dependencies", [])]
    for extra, requirements in project.get("optional-dependencies", {}).items():
        lines.append(f"Provides-Extra: {extra}")
        lines += [f'Requires-Dist: {requirement}; extra == "{extra}"'
                  for requirement in requirements]
    return "\n".join(lines) + "\n"


def entry_points(project):
    """entry_points.txt: the scripts as console_scripts, then every other group."""
    groups = {}
    if "scripts" in project:
        groups["console_scripts"] = project["scripts"]
    if "gui-scripts" in project:
        groups["gui_scripts"] = project["gui-scripts"]
    groups.update(project.get("entry-points", {}))
    sections = []
    for group, points in groups.items():
        sections.append(f"[{group}]\n" + "".join(f"{name} = {value}\n"
                                                 for name, value in points.items()))
    return "\n".join(sections)


def main(pyproject, version, folder):
    with open(pyproject, "rb") as file:
        config = tomllib.load(file)
    project = config["project"]
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    # The distribution's name as its folder spells it (lower case, runs of -_. as _).
    name = "_".join(part for part in project["name"].lower().replace("-", "_").replace(".", "_")
                    .split("_") if part)
    for earlier in folder.glob(f"{name}-*.dist-info"):
        shutil.rmtree(earlier)
    info = folder / f"{name}-{version}.dist-info"
    info.mkdir()
    (info / "METADATA").write_text(metadata(project, version), encoding="utf-8")
    (info / "entry_points.txt").write_text(entry_points(project), encoding="utf-8")
    print(info)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__.split("\n\n")[1])
    main(*sys.argv[1:])
