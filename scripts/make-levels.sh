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

level() {
  local name=$1; shift
  "$author" new-level "$name" --force --register "$@"
  "$author" bake --scene "scenes/$name.json" --seed 7 >/dev/null
  echo "baked $name"
}

level Level_01_Tutorial      --shape sphere    --size 7                 --hair 2500  --rivals 1 --rival-speed 3
level Level_02_Tutorial      --shape sphere    --size 8                 --hair 4000  --rivals 2 --rival-speed 3.5
level Level_03_Egg           --shape ellipsoid --size 9                 --hair 5500  --rivals 3
level Level_04_Donut         --shape torus     --size 9 --minor 4       --hair 6500  --rivals 3
level Level_05_Boss_Blob     --shape blob      --size 10 --amplitude 1.8 --seed 3 --detail 40 --hair 9000 --rivals 5 --rival-speed 4.4
level Level_06_Cube          --shape box       --size 7                 --hair 7000  --rivals 3
level Level_07_Bonus_Fuzz    --shape sphere    --size 8                 --hair 11000 --rivals 0 --match-length 15
level Level_08_Pill          --shape capsule   --size 6 --height 8      --hair 7000  --rivals 3
level Level_09_Lumpy         --shape blob      --size 9 --amplitude 1.2 --seed 11 --detail 40 --hair 8000 --rivals 4
level Level_10_Boss_Giant    --shape sphere    --size 13 --detail 40    --hair 15000 --rivals 7 --rival-speed 4.4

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
