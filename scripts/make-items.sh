#!/usr/bin/env bash
# Writes the game's items from the tables below: their pictures, drawn by our own
# shearball-item-pictures (content/images/items/, content/images/currency/), and their data
# assets (content/data/economy/): inventory items and groups, shop items and groups, gifts,
# and the economy setup that every level's services are filled from. The same tables
# always give the same files. Run after building:
#   scripts/make-items.sh [path/to/shearball-item-pictures]
set -euo pipefail
cd "$(dirname "$0")/.."
draw=${1:-build/release/src/economy/shearball-item-pictures}

# The coins of a new player.
default_coins=100

# Items, in shop order within their group.
# name          group   picture colours          accent   price currency  price  owned  on sale  look in
#                                                         (Coin, Gem, Video)     from the start   the match
items=(
  "BladeSteel    Blades  blade  #eef3f8,#6f7a8a  #b8c4d2  Coin     0     true   true   #d0d8e2"
  "BladeGold     Blades  blade  #ffeaa0,#c08414  #fff4cc  Coin     500   false  true   #f2b632"
  "BladeRuby     Blades  blade  #ff9aa8,#a8102c  #ffd0d8  Gem      20    false  true   #e0203f"
  "BladeEmerald  Blades  blade  #a8f5c0,#138a48  #e0ffe8  Video    3     false  true   #1fb862"
  "BladeFrost    Blades  blade  #e6fbff,#3aa0d8  #ffffff  Coin     800   false  false  #8edcff"
  "BladeLava     Blades  blade  #ffd080,#d2300c  #ffe9a0  Video    1     false  false  #ff5a14"
  "BladeNight    Blades  blade  #b8a8ff,#2c1f6e  #f0d060  Gem      45    false  true   #5a46d0"
  "ColorSky      Colors  body   #7cc4ff,#1d4f9e  #ffffff  Coin     0     true   true   #40a0ff"
  "ColorMint     Colors  body   #9ff0c8,#1f8a5c  #ffffff  Coin     300   false  true   #3ed69a"
  "ColorSunset   Colors  body   #ffb070,#c83a28  #ffffff  Video    2     false  true   #ff7a3a"
  "ColorGrape    Colors  body   #c9a0ff,#5a2aa0  #ffffff  Gem      15    false  true   #9a58e8"
  "ColorCandy    Colors  body   #ffb0d8,#c8377e  #ffffff  Video    1     false  false  #ff78b8"
  "ColorMidnight Colors  body   #6a7490,#141826  #ffffff  Coin     1000  false  false  #2c3454"
  "ColorGold     Colors  body   #ffe48a,#b07810  #ffffff  Gem      40    false  true   #f5c22e"
)

# The gifts, in the order they are earned, one step of progress (percent) per won level.
# item           receiving gives       step  boost by video  boost
gifts=(
  "BladeFrost     UnlockToUse          35    true            30"
  "ColorCandy     UnlockToShop         25    true            25"
  "BladeLava      UnlockToShop         20    true            30"
  "ColorMidnight  UnlockToUse          20    false           0"
)

# The pictures beside prices.
currencies=(
  "Coin   coin   #ffd34d,#c88a12"
  "Gem    gem    #9ff3ff,#1a6fd0"
  "Video  video  #ff6b8a,#c3245a"
)

currency_number() { case $1 in Coin) echo 0 ;; Video) echo 1 ;; Gem) echo 2 ;; *) echo "unknown currency $1" >&2; exit 1 ;; esac; }
unlock_number() { case $1 in UnlockToShop) echo 0 ;; UnlockToUse) echo 1 ;; *) echo "unknown gift kind $1" >&2; exit 1 ;; esac; }
lower() { echo "$1" | tr '[:upper:]' '[:lower:]'; }

[ -x "$draw" ] || { echo "no picture tool at $draw: build it first (cmake --build --preset release)" >&2; exit 1; }

# Everything is written afresh into folders of its own, then moved into place, so an item
# dropped from the table leaves no file behind and a failed run changes nothing.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/images/items" "$work/images/currency" "$work/data/economy/items" "$work/data/economy/shop" "$work/data/economy/gifts"

asset() {  # type, fields (JSON object body)
  printf '{\n  "format": "shearball-asset",\n  "version": 1,\n  "type": "%s",\n  "fields": {\n%s\n  }\n}\n' "$1" "$2"
}

# "#rrggbb" as the [r, g, b, 1] of a colour field, each channel 0..1 with three decimals.
rgba() {
  [[ $1 =~ ^#[0-9a-fA-F]{6}$ ]] || { echo "the look colour '$1' is not #rrggbb" >&2; exit 1; }
  local r=$((16#${1:1:2})) g=$((16#${1:3:2})) b=$((16#${1:5:2}))
  awk -v r="$r" -v g="$g" -v b="$b" 'BEGIN { printf "[%.3f, %.3f, %.3f, 1]", r / 255, g / 255, b / 255 }'
}

declare -A group_items
groups=()
looks=
for line in "${items[@]}"; do
  read -r name group kind colours accent currency price owned onsale look <<<"$line"
  "$draw" "$kind" "$work/images/items/$name.png" --colors "$colours" --accent "$accent"
  asset Templates.ItemSystems.InventorySystem.InventoryItemData "    \"Name\": \"$name\",
    \"Icon\": \"images/items/$name.png\",
    \"UnlockedToUseByDefault\": $owned" > "$work/data/economy/items/$name.json"
  asset Templates.ItemSystems.ShopSystem.ShopItemData "    \"InventoryData\": {\"asset\": \"data/economy/items/$name.json\"},
    \"UnlockedToShopByDefault\": $onsale,
    \"currencyType\": $(currency_number "$currency"),
    \"PriceAmount\": $price" > "$work/data/economy/shop/$name.json"
  # In the match a blade item dresses the blade (a shiny material), a body item the body.
  case $kind in
    blade) part=0 smooth=0.7 ;;
    body) part=1 smooth=0.35 ;;
    *) echo "the item $name has the picture kind $kind, which no part of the player wears" >&2; exit 1 ;;
  esac
  looks+="${looks:+,
}      {\"Item\": {\"asset\": \"data/economy/items/$name.json\"}, \"Part\": $part, \"Color\": $(rgba "$look"), \"Smoothness\": $smooth}"
  [ -n "${group_items[$group]:-}" ] || groups+=("$group")
  group_items[$group]+="$name "
done

list() {  # folder, names...
  local folder=$1; shift
  local out="" n
  for n in "$@"; do out+="${out:+,
}      {\"asset\": \"data/economy/$folder/$n.json\"}"; done
  printf '%s' "$out"
}

inventory_groups="" shop_groups=""
for group in "${groups[@]}"; do
  file=$(lower "$group")
  # shellcheck disable=SC2086
  asset Templates.ItemSystems.InventorySystem.InventoryItemsGroup "    \"Name\": \"$group\",
    \"Items\": [
$(list items ${group_items[$group]})
    ]" > "$work/data/economy/inventory_$file.json"
  # shellcheck disable=SC2086
  asset Templates.ItemSystems.ShopSystem.ShopItemsGroup "    \"Name\": \"$group\",
    \"Items\": [
$(list shop ${group_items[$group]})
    ]" > "$work/data/economy/shop_$file.json"
  inventory_groups+="${inventory_groups:+,
}      {\"asset\": \"data/economy/inventory_$file.json\"}"
  shop_groups+="${shop_groups:+,
}      {\"asset\": \"data/economy/shop_$file.json\"}"
done

queue=()
for line in "${gifts[@]}"; do
  read -r name kind step boostable boost <<<"$line"
  [ -f "$work/data/economy/items/$name.json" ] || { echo "the gift $name names no item of the table" >&2; exit 1; }
  asset Templates.ItemSystems.GiftSystem.GiftItemData "    \"InventoryData\": {\"asset\": \"data/economy/items/$name.json\"},
    \"UnlockType\": $(unlock_number "$kind"),
    \"IncreaseValue\": $step,
    \"CanBeBoosted\": $boostable,
    \"BoostValue\": $boost" > "$work/data/economy/gifts/$name.json"
  queue+=("$name")
done

sprites=""
for line in "${currencies[@]}"; do
  read -r currency kind colours <<<"$line"
  file=$(lower "$currency")
  "$draw" "$kind" "$work/images/currency/$file.png" --colors "$colours"
  sprites+="${sprites:+,
}      {\"Currency\": $(currency_number "$currency"), \"Sprite\": \"images/currency/$file.png\"}"
done

asset Templates.ItemSystems.EconomySetup "    \"defaultCoins\": $default_coins,
    \"inventoryGroups\": [
$inventory_groups
    ],
    \"shopGroups\": [
$shop_groups
    ],
    \"currencySprites\": [
$sprites
    ],
    \"giftsQueue\": [
$(list gifts "${queue[@]}")
    ]" > "$work/data/economy/economy.json"

# What the equipped items look like in the match.
asset Templates.ItemSystems.ItemLooks "    \"Looks\": [
$looks
    ]" > "$work/data/economy/item_looks.json"

rm -rf content/images/items content/images/currency content/data/economy
mkdir -p content/images content/data
mv "$work/images/items" "$work/images/currency" content/images/
mv "$work/data/economy" content/data/
echo "wrote ${#items[@]} items in ${#groups[@]} groups, ${#gifts[@]} gifts and ${#currencies[@]} currency pictures"
