#!/usr/bin/env bash
# Writes the game's scenes and bakes their hair, from the level designs below.
# The scene files under content/ are the source of truth afterwards: designers edit them
# (or re-run a line of this script) and commit the result. Run after building:
#   scripts/make-levels.sh [path/to/shearball-author]
set -euo pipefail
cd "$(dirname "$0")/.."
author=${1:-build/release/src/app/shearball-author}

echo "make-levels.sh rewrites the templates, scenes/Preloader.json and the level scenes below;"
echo "every other scene keeps its file and its place in the build list and the levels queue."
"$author" templates --force

# Coats: a hair unit template per look (templates/hair_NAME.json). A strand's width follows
# how far apart its level's units stand (about 1.25 at 68 units a square unit, 1.0 at 100),
# so every body is covered like a coat. The large levels grow tufts (two strands a unit):
# the same coat from half the units, so they load in a blink (docs/content-format.md).
coat() {
  local name=$1; shift
  "$author" hair-template "$name" --force "$@" >/dev/null
}
coat golden    --color "#c8924a" --width 1.25 --length 1.5  --clippings 8
coat ginger    --color "#b4602c" --width 1.25 --length 1.5  --clippings 8
coat chestnut  --color "#6e4128" --width 1.1  --length 1.4
coat charcoal  --color "#3e3836" --width 1.3  --length 1.45 --mesh tuft
coat midnight  --color "#3a2c4c" --width 1.25 --length 1.4  --mesh tuft
coat cream     --color "#ddd2bc" --width 1.17 --length 1.35
coat candy     --color "#e889b4" --width 1.15 --length 1.9  --mesh tuft
coat tabby     --color "#c27a36" --width 1.12 --length 1.4
coat steel     --color "#6c7788" --width 1.25 --length 1.4  --mesh tuft
coat bear      --color "#5a3a24" --width 1.3  --length 1.45 --mesh tuft

level() {
  local name=$1; shift
  "$author" new-level "$name" --force --register "$@"
  "$author" bake --scene "scenes/$name.json" --seed 7 >/dev/null
  echo "baked $name"
}

# The tutorials are small and slow; the bosses are large and crowded; the bonus level has
# the longest fur and no rivals.
level Level_01_Tutorial      --shape sphere    --size 7                 --hair 42000  --rivals 1 --rival-speed 3 \
  --hair-template templates/hair_golden.json   --skin "#f7c1ab"
level Level_02_Tutorial      --shape sphere    --size 8                 --hair 55000  --rivals 2 --rival-speed 3.5 \
  --hair-template templates/hair_ginger.json   --skin "#f6c4b0"
level Level_03_Egg           --shape ellipsoid --size 9                 --hair 70000  --rivals 3 \
  --hair-template templates/hair_chestnut.json --skin "#f3b8a2"
level Level_04_Donut         --shape torus     --size 9 --minor 4       --hair 50000  --rivals 3 \
  --hair-template templates/hair_charcoal.json --skin "#f2b2b8"
level Level_05_Boss_Blob     --shape blob      --size 10 --amplitude 1.8 --seed 3 --detail 40 --hair 60000 --rivals 5 \
  --rival-speed 4.3 --hair-template templates/hair_midnight.json --skin "#e9b2c8" --sky-top "#8e9ff0" --sky-bottom "#f7c6b8"
level Level_06_Cube          --shape box       --size 7                 --hair 75000  --rivals 3 \
  --hair-template templates/hair_cream.json    --skin "#e9967f"
level Level_07_Bonus_Fuzz    --shape sphere    --size 8                 --hair 40000  --rivals 0 --match-length 15 \
  --hair-template templates/hair_candy.json    --skin "#fbe2d4" --sky-top "#b9a4f2" --sky-bottom "#ffd9ec"
level Level_08_Pill          --shape capsule   --size 6 --height 8      --hair 65000  --rivals 3 \
  --hair-template templates/hair_tabby.json    --skin "#f6c9b4"
level Level_09_Lumpy         --shape blob      --size 9 --amplitude 1.2 --seed 11 --detail 40 --hair 42000 --rivals 4 \
  --hair-template templates/hair_steel.json    --skin "#f4c0a8"
level Level_10_Boss_Giant    --shape sphere    --size 13 --detail 40    --hair 72000  --rivals 7 --rival-speed 4.1 \
  --hair-template templates/hair_bear.json     --skin "#f5bda6" --sky-top "#7fb3f5" --sky-bottom "#ffd0a8"

# The first scene names the levels queue, which the levels have made by now.
"$author" preloader --register

# The levels in playing order are registered as they are made (a fresh queue gets them
# in the order above; a queue that lists them already keeps its order). The two tutorial
# levels are played only in the first circle.
"$author" register Level_01_Tutorial --not-repeatable
"$author" register Level_02_Tutorial --not-repeatable

# Examples of the framework: scenes of their own after the levels, in no levels queue.
# The progress bar examples come as one block, the menu first; then the pooler's spawner.
for n in ProgressBarExamples Example_LineBars Example_WorldObjectBar Example_StageBar Example_Spawner; do
  "$author" register "$n" --no-queue >/dev/null
done
"$author" example-spawner --force >/dev/null
echo "wrote the spawner example"
# The progress bar examples' buttons carry build indices: they are written once the build
# list names them.
"$author" examples
