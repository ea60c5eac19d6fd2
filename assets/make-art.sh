#!/usr/bin/env bash
# Draws every window picture and button skin of the program into assets/, from nothing but
# ImageMagick and the fonts of fonts-noto-cjk, fonts-urw-base35 and fonts-dejavu-core. The
# pictures are committed, so the build never runs this; run it after changing the artwork:
#   assets/make-art.sh [--preview DIR]
# With --preview it also writes a contact sheet and a mock of the launcher into DIR.
set -euo pipefail

preview_dir=""
if [[ ${1:-} == --preview ]]; then
    preview_dir=$(realpath -m "${2:?usage: make-art.sh [--preview DIR]}")
fi
cd "$(dirname "$0")"

CJK_BOLD=Noto-Sans-CJK-SC-Bold
CJK=Noto-Sans-CJK-SC
TITLE=P052-Bold
SYMBOLS=DejaVu-Sans
for font in "$CJK_BOLD" "$CJK" "$TITLE" "$SYMBOLS"; do
    convert -list font | grep -q "Font: $font\$" || {
        echo "make-art.sh: the font $font is missing (fonts-noto-cjk, fonts-urw-base35, fonts-dejavu-core)" >&2
        exit 1
    }
done

work=${ART_WORK:-$(mktemp -d)}
trap 'rm -rf "$work"' EXIT
mkdir -p launcher game tip app

# Colours shared by the windows: deep browns, maroon, gold trim.
GOLD='#d2a24c'
GOLD_LIGHT='#f6dc94'
GOLD_DARK='#7a5420'
BROWN_DEEP='#140905'
BLANK_PAGE='#0e0905'
BAR='#1d0f09'
GREY_TEXT='#8f857b'

# Writes a 32-bit RGBA PNG (alpha kept even where everything is opaque), with no time stamps so
# that the same script makes the same files.
png32() {
    convert "$1" -strip -define png:exclude-chunks=date,time,tEXt,zTXt PNG32:"$2"
}

# Writes a JPEG flattened on the given background.
jpeg() {
    convert "$1" -background "$3" -flatten -strip -quality 94 -sampling-factor 1x1 "$2"
}

# An alpha mask: white where the ImageMagick draw commands paint, black elsewhere.
mask() {
    local out=$1 size=$2
    shift 2
    convert -size "$size" xc:black -fill white -stroke none "$@" "$out"
}

# Keeps the picture only where the mask is white.
cut_out() {
    convert "$1" "$2" -alpha off -compose CopyOpacity -composite "$3"
}

# A fine mottled texture, mid-grey on average, to lay over flat fills with soft light.
texture() {
    local out=$1 size=$2 seed=$3
    convert -size "$size" -seed "$seed" xc:grey50 +noise Random -colorspace gray -blur 0x1.2 \
        \( -size "$size" -seed "$seed" plasma:grey50-grey50 -colorspace gray -blur 0x6 \) \
        -compose Overlay -composite -auto-level +level 40%,60% "$out"
}

# The launcher's frame: 1280 x 800, see-through outside the artwork. The browser sits at
# (429, 280) 705 x 384, the link buttons on the bar at y 234, minimise and close at the top right,
# the notice, the clear-cache button and the version at the bottom. The bottom 32 rows lie
# outside the window and stay clear. The main panel reaches the window's right and bottom edges,
# so that the window's resize strips there (its last 2 columns and rows) are part of its shape;
# a gold grip fills the bottom-right corner that the rounding would leave see-through.
make_frame() {
    local w=$work size=1280x800
    texture "$w/tex.png" "$size" 7

    # The main panel around the browser.
    convert -size "$size" gradient:'#2e170e'-"$BROWN_DEEP" "$w/tex.png" \
        -compose SoftLight -composite "$w/panel_fill.png"
    mask "$w/panel_mask.png" "$size" -draw "roundrectangle 392,138 1279,767 16,16"
    cut_out "$w/panel_fill.png" "$w/panel_mask.png" "$w/panel.png"

    # Its top bar, tinted maroon, and the strips of the link bar, the browser and the bottom bar.
    convert -size 888x72 gradient:'#4a1712'-'#230b07' "$w/topbar.png"
    convert "$w/panel.png" \
        \( "$w/topbar.png" -alpha set -channel A -evaluate set 85% +channel \) \
        -geometry +392+138 -compose Atop -composite \
        -compose Over -fill none \
        -stroke "$GOLD_DARK" -strokewidth 1 -draw "line 404,211 1267,211" \
        -stroke "$GOLD" -draw "line 404,212 1267,212" \
        -fill '#0f0704' -stroke "$GOLD_DARK" -draw "rectangle 424,223 1139,270" \
        -fill none -stroke '#3a2412' -draw "rectangle 426,225 1137,268" \
        -fill "$BAR" -stroke none -draw "roundrectangle 404,672 1267,755 8,8" \
        -fill none -stroke "$GOLD_DARK" -draw "roundrectangle 404,672 1267,755 8,8" \
        -fill '#000000' -stroke "$GOLD_DARK" -strokewidth 1 -draw "rectangle 423,274 1140,670" \
        -fill none -stroke "$GOLD" -strokewidth 2 -draw "rectangle 425,276 1138,668" \
        -fill "$BLANK_PAGE" -stroke none -draw "rectangle 429,280 1134,664" \
        "$w/panel2.png"

    # Gold trim: a double line round the panel and small diamonds at its corners and between the
    # link buttons.
    local diamonds=""
    for c in 404,150 1267,150 404,755 1267,755 640,246 790,246 940,246 468,246; do
        local x=${c%,*} y=${c#*,}
        diamonds+=" polygon $x,$((y - 6)) $((x + 6)),$y $x,$((y + 6)) $((x - 6)),$y"
    done
    convert "$w/panel2.png" -fill none \
        -stroke "$GOLD_DARK" -strokewidth 5 -draw "roundrectangle 394,140 1277,765 15,15" \
        -stroke "$GOLD" -strokewidth 2 -draw "roundrectangle 394,140 1277,765 15,15" \
        -stroke '#5a3c18' -strokewidth 1 -draw "roundrectangle 400,146 1271,759 11,11" \
        -stroke "$GOLD_DARK" -fill "$GOLD" -draw "$diamonds" \
        "$w/panel3.png"

    # A jewel on the middle of the top edge.
    convert "$w/panel3.png" -stroke "$GOLD_DARK" -strokewidth 1 \
        -fill "$GOLD" -draw "polygon 835,118 865,140 835,162 805,140" \
        -fill '#7a1018' -draw "polygon 835,128 851,140 835,152 819,140" \
        -fill '#e04a4a' -stroke none -draw "polygon 835,131 842,137 835,140 828,137" \
        -stroke "$GOLD" -strokewidth 2 -draw "line 720,140 798,140 line 872,140 950,140" \
        "$w/panel4.png"

    # The top bar's title and a column of trim right of the browser.
    convert "$w/panel4.png" -font "$CJK" -pointsize 15 -gravity NorthWest \
        -fill '#120503' -annotate +437+168 'Korvalin 官方游戏平台' \
        -fill "$GOLD" -annotate +436+167 'Korvalin 官方游戏平台' \
        -fill none -stroke "$GOLD_DARK" -strokewidth 1 \
        -draw "line 1208,236 1208,428 line 1208,472 1208,656 line 1202,236 1214,236 line 1202,656 1214,656" \
        -stroke "$GOLD_DARK" -fill "$GOLD" -draw "polygon 1208,436 1216,450 1208,464 1200,450" \
        -stroke "$GOLD_DARK" -strokewidth 1 -fill "$GOLD" -draw "polygon 1279,745 1279,767 1257,767" \
        -stroke "$GOLD_DARK" -draw "line 1267,765 1277,755 line 1272,765 1277,760" \
        "$w/panel5.png"

    # The banner at the left: maroon, gold-edged, ending in a point.
    local banner="polygon 80,150 412,150 412,690 246,758 80,690"
    convert -size "$size" gradient:'#6a131a'-'#24060a' "$w/tex.png" \
        -compose SoftLight -composite "$w/banner_fill.png"
    mask "$w/banner_mask.png" "$size" -draw "$banner"
    cut_out "$w/banner_fill.png" "$w/banner_mask.png" "$w/banner.png"
    convert "$w/banner.png" -fill none \
        -stroke "$GOLD_DARK" -strokewidth 6 -draw "$banner" \
        -stroke "$GOLD" -strokewidth 2 -draw "$banner" \
        -stroke '#8a5a28' -strokewidth 1 -draw "polygon 92,162 400,162 400,682 246,745 92,682" \
        "$w/banner2.png"

    # Crossed swords behind the medallion.
    convert -size 48x430 xc:none \
        -fill '#dfe3e8' -stroke '#6c727a' -strokewidth 1 \
        -draw "polygon 24,2 34,26 32,300 16,300 14,26" \
        -stroke none -fill '#9aa2ab' -draw "polygon 24,8 26,26 25,298 23,298 22,26" \
        -fill "$GOLD" -stroke "$GOLD_DARK" -draw "roundrectangle 2,300 46,312 4,4" \
        -fill '#3a1c0e' -stroke '#1a0c06' -draw "rectangle 19,312 29,372" \
        -fill "$GOLD" -stroke "$GOLD_DARK" -draw "circle 24,382 24,372" \
        "$w/sword.png"
    convert "$w/sword.png" -background none -rotate 38 "$w/sword_r.png"
    convert "$w/sword.png" -background none -rotate -38 "$w/sword_l.png"

    # The medallion: gold rings, an eight-pointed star and the initial.
    local cx=246 cy=262 star="" i
    for i in $(seq 0 15); do
        local r=$((i % 2 == 0 ? 104 : 44))
        star+=" $(awk -v a="$i" -v r="$r" -v cx="$cx" -v cy="$cy" \
            'BEGIN{t=a*3.14159265/8 - 3.14159265/2; printf "%.1f,%.1f", cx+r*cos(t), cy+r*sin(t)}')"
    done
    convert -size "$size" xc:none \
        -fill "$GOLD_DARK" -draw "circle $cx,$cy $((cx + 134)),$cy" \
        -fill "$GOLD" -draw "circle $cx,$cy $((cx + 130)),$cy" \
        -fill '#3a0a0e' -draw "circle $cx,$cy $((cx + 122)),$cy" \
        -fill none -stroke "$GOLD" -strokewidth 2 -draw "circle $cx,$cy $((cx + 114)),$cy" \
        -stroke "$GOLD_DARK" -strokewidth 1 -draw "circle $cx,$cy $((cx + 108)),$cy" \
        "$w/medal.png"
    convert -size "$size" xc:none -fill "$GOLD" -stroke "$GOLD_DARK" -strokewidth 1 \
        -draw "polygon$star" "$w/star.png"
    convert -size "$size" radial-gradient:"$GOLD_LIGHT"-'#8a5a20' -alpha set "$w/star.png" \
        -compose DstIn -composite "$w/star2.png"
    convert "$w/medal.png" "$w/star2.png" -compose Over -composite \
        -fill '#2a0608' -stroke "$GOLD" -strokewidth 2 -draw "circle $cx,$cy $((cx + 46)),$cy" \
        -stroke none -fill "$GOLD_LIGHT" -font "$TITLE" -pointsize 58 -gravity NorthWest \
        -annotate "+$((cx - 21))+$((cy - 38))" K \
        "$w/medal2.png"

    # The game's name under the medallion, in gold with a dark edge.
    convert -size 340x90 xc:none -font "$TITLE" -pointsize 66 -gravity center \
        -fill '#1a0604' -stroke '#1a0604' -strokewidth 6 -annotate +0+0 Korvalin "$w/name_edge.png"
    convert -size 340x90 gradient:"$GOLD_LIGHT"-'#9a6a24' -alpha set \
        \( -size 340x90 xc:none -font "$TITLE" -pointsize 66 -gravity center -fill white \
        -annotate +0+0 Korvalin \) -compose DstIn -composite "$w/name_fill.png"
    convert "$w/name_edge.png" "$w/name_fill.png" -compose Over -composite "$w/name.png"
    convert -size 300x28 xc:none -font "$TITLE" -pointsize 17 -gravity center -fill "$GOLD" \
        -kerning 9 -annotate +0+0 'ONLINE' -stroke "$GOLD_DARK" -strokewidth 1 \
        -draw "line 30,14 100,14 line 200,14 270,14" "$w/online.png"
    convert -size 300x30 xc:none -font "$CJK" -pointsize 16 -gravity center \
        -fill '#c9a56a' -annotate +0+0 '经典重燃 · 王者归来' "$w/tagline.png"

    # Below the name: a ring of runes and three small jewels.
    convert -size "$size" xc:none -fill none -stroke '#8a5a28' -strokewidth 1 \
        -draw "circle 246,604 318,604" -draw "circle 246,604 306,604" \
        -stroke "$GOLD_DARK" -strokewidth 2 -draw "polygon 246,548 296,632 196,632" \
        -draw "polygon 246,660 296,576 196,576" \
        -stroke "$GOLD" -fill '#7a1018' -strokewidth 1 \
        -draw "polygon 246,592 258,604 246,616 234,604" "$w/runes.png"

    convert -size "$size" xc:none \
        "$w/panel5.png" -compose Over -composite \
        "$w/banner2.png" -compose Over -composite \
        "$w/runes.png" -compose Over -composite \
        "$w/sword_r.png" -gravity NorthWest -geometry "+$((cx - 160))+$((cy - 190))" -composite \
        "$w/sword_l.png" -geometry "+$((cx - 160))+$((cy - 190))" -composite \
        "$w/medal2.png" -geometry +0+0 -composite \
        "$w/name.png" -geometry +76+400 -composite \
        "$w/online.png" -geometry +96+478 -composite \
        "$w/tagline.png" -geometry +96+508 -composite \
        "$w/frame.png"
    # Keep the window's edge crisp: what is barely covered becomes clear, nothing half-clear
    # spreads beyond the antialiased rim of the shapes.
    # The rows below the window stay clear of the trim's antialiased rim.
    convert "$w/frame.png" -channel A -fx 'a<0.08?0:a' +channel \
        \( -size 1280x32 xc:none \) -geometry +0+768 -compose Copy -composite "$w/frame2.png"
    png32 "$w/frame2.png" launcher/frame.png
}

# Draws at four times the size and scales down, for smooth edges on small shapes. The draw
# commands use coordinates of the large canvas.
drawn_small() {
    local out=$1 w=$2 h=$3
    shift 3
    convert -size "$((w * 4))x$((h * 4))" xc:none "$@" -filter Box -resize "${w}x${h}!" "$out"
}

# Text in the middle of a picture with a one-pixel dark shadow under it.
lettering() {
    local in=$1 out=$2 font=$3 points=$4 ink=$5 text=$6 dx=${7:-0} dy=${8:-0}
    convert "$in" -font "$font" -pointsize "$points" -gravity center \
        -fill '#140402' -annotate "+$dx+$((dy + 1))" "$text" \
        -fill "$ink" -annotate "+$dx+$dy" "$text" "$out"
}

# A rounded plate with a vertical gradient and a one-pixel edge.
plate() {
    local out=$1 w=$2 h=$3 top=$4 bottom=$5 edge=$6 radius=${7:-5}
    mask "$work/plate_mask.png" "${w}x${h}" -draw "roundrectangle 0,0 $((w - 1)),$((h - 1)) $radius,$radius"
    convert -size "${w}x${h}" gradient:"$top"-"$bottom" "$work/plate_fill.png"
    cut_out "$work/plate_fill.png" "$work/plate_mask.png" "$work/plate_cut.png"
    convert "$work/plate_cut.png" -fill none -stroke "$edge" -strokewidth 1 \
        -draw "roundrectangle 0.5,0.5 $((w - 1)).5,$((h - 1)).5 $radius,$radius" \
        -stroke '#ffffff30' -draw "line $((radius)),1.5 $((w - radius - 1)),1.5" "$out"
}

# The launcher's four link buttons, 82 x 25: normal, hover (brighter) and pressed (sunk).
make_link_buttons() {
    local name text
    for pair in official:官方网站 topup:充值中心 service:客服中心 forum:游戏论坛; do
        name=${pair%%:*} text=${pair#*:}
        plate "$work/p.png" 82 25 '#5e1c14' '#2a0b07' '#a77b3a'
        lettering "$work/p.png" "$work/l.png" "$CJK_BOLD" 13 '#e8cc92' "$text"
        png32 "$work/l.png" "launcher/link-$name-normal.png"
        plate "$work/p.png" 82 25 '#a83a24' '#5a1a10' "$GOLD_LIGHT"
        lettering "$work/p.png" "$work/l.png" "$CJK_BOLD" 13 '#fff6d6' "$text"
        png32 "$work/l.png" "launcher/link-$name-hover.png"
        plate "$work/p.png" 82 25 '#1e0604' '#461209' "$GOLD"
        lettering "$work/p.png" "$work/l.png" "$CJK_BOLD" 13 '#caa66a' "$text" 0 1
        png32 "$work/l.png" "launcher/link-$name-pressed.png"
    done
}

# A round button of the given size with a gold ring; the glyph is ImageMagick draw commands in
# the coordinates of the four-times canvas.
round_button() {
    local out=$1 size=$2 inner=$3 outer=$4 ring=$5 ink=$6 glyph=$7
    local c=$((size * 2)) r=$((size * 2 - 4))
    convert -size "$((size * 4))x$((size * 4))" radial-gradient:"$inner"-"$outer" -alpha set \
        \( -size "$((size * 4))x$((size * 4))" xc:none -fill white \
        -draw "circle $c,$c $((c + r)),$c" \) -compose DstIn -composite \
        -compose Over -fill none -stroke "$ring" -strokewidth 5 -draw "circle $c,$c $((c + r - 3)),$c" \
        -stroke "$ink" -strokewidth 9 -draw "stroke-linecap round $glyph" \
        -filter Box -resize "${size}x${size}!" "$work/round.png"
    png32 "$work/round.png" "$out"
}

make_launcher_title_buttons() {
    local cross="line 40,40 80,80 line 80,40 40,80"
    round_button launcher/close-normal.png 30 '#7a1a14' '#30090a' "$GOLD" '#f0d49a' "$cross"
    round_button launcher/close-hover.png 30 '#d8402c' '#6a140c' "$GOLD_LIGHT" '#ffffff' "$cross"
    local bar="line 32,60 72,60"
    round_button launcher/minimise-normal.png 26 '#7a1a14' '#30090a' "$GOLD" '#f0d49a' "$bar"
    round_button launcher/minimise-hover.png 26 '#d8402c' '#6a140c' "$GOLD_LIGHT" '#ffffff' "$bar"
}

# The clear-cache button. On the launcher its 91 x 28 pictures are stretched over a 115 x 28
# control whose panel shows only the control's first 83 columns and its rows 2 to 27, so it is
# drawn as it will be seen, at 115 x 28, and then narrowed to the pictures' size.
make_clear_cache() {
    local state top bottom edge ink
    for state in normal hover; do
        if [[ $state == normal ]]; then
            top='#5e1c14' bottom='#2a0b07' edge='#a77b3a' ink='#e8cc92'
        else
            top='#a83a24' bottom='#5a1a10' edge="$GOLD_LIGHT" ink='#fff6d6'
        fi
        plate "$work/cc_plate.png" 81 24 "$top" "$bottom" "$edge" 5
        convert -size 115x28 xc:"$BAR" "$work/cc_plate.png" -geometry +1+3 -composite "$work/cc.png"
        convert "$work/cc.png" -font "$CJK_BOLD" -pointsize 13 -gravity NorthWest \
            -fill '#140402' -annotate +15+8 '清除缓存' -fill "$ink" -annotate +15+7 '清除缓存' \
            -resize '91x28!' "$work/cc_small.png"
        jpeg "$work/cc_small.png" "launcher/clear-cache-$state.jpg" "$BAR"
    done
}

# Two lines of grey notice text under the browser.
make_notice() {
    convert -size 424x37 xc:none -font "$CJK" -pointsize 12 -fill "$GREY_TEXT" -gravity North \
        -annotate +0+3 '抵制不良游戏，拒绝盗版游戏。注意自我保护，谨防受骗上当。' \
        -annotate +0+20 '适度游戏益脑，沉迷游戏伤身。合理安排时间，享受健康生活。' "$work/notice.png"
    png32 "$work/notice.png" launcher/notice.png
}

# The game window's title bar: one dark red strip, cut into the stretched left picture
# (1490 x 58) and the unstretched right one (430 x 58), so that they meet without a seam. The
# JPEG buttons on the right picture are drawn on what lies under them there.
make_game_title_bar() {
    convert -size 1920x58 gradient:'#8a1a16'-'#3a0607' \
        \( -size 1920x58 -seed 5 xc:grey50 +noise Random -colorspace gray -blur 0x1 -auto-level \
        +level 46%,54% \) -compose SoftLight -composite \
        -fill '#b0402c' -draw "line 0,0 1919,0" \
        -fill '#5a0c0c' -draw "line 0,55 1919,55" \
        -fill "$GOLD_DARK" -draw "line 0,56 1919,56" \
        -fill '#1a0404' -draw "line 0,57 1919,57" "$work/bar.png"
    convert "$work/bar.png" -crop 1490x58+0+0 +repage "$work/bar_left.png"
    convert "$work/bar.png" -crop 430x58+1490+0 +repage "$work/bar_right.png"
    jpeg "$work/bar_left.png" game/titlebar.jpg '#5a0c0c'
    jpeg "$work/bar_right.png" game/titlebar-right.jpg '#5a0c0c'
}

# The product logo, 129 x 51, gold on clear.
make_game_logo() {
    convert -size 129x51 xc:none -font "$TITLE" -pointsize 28 -gravity North \
        -fill '#1a0604' -stroke '#1a0604' -strokewidth 4 -annotate +0+3 Korvalin "$work/logo_edge.png"
    convert -size 129x51 gradient:"$GOLD_LIGHT"-'#9a6a24' -alpha set \
        \( -size 129x51 xc:none -font "$TITLE" -pointsize 28 -gravity North -fill white \
        -annotate +0+3 Korvalin \) -compose DstIn -composite "$work/logo_fill.png"
    convert "$work/logo_edge.png" "$work/logo_fill.png" -compose Over -composite \
        -font "$TITLE" -pointsize 10 -gravity North -kerning 5 -fill "$GOLD" -annotate +0+36 ONLINE \
        -stroke "$GOLD_DARK" -strokewidth 1 -draw "line 14,41 38,41 line 91,41 115,41" \
        "$work/logo.png"
    png32 "$work/logo.png" game/logo.png
}

# The three window buttons, 32 x 27, a light glyph on clear; the hover picture lights a plate
# behind a white glyph.
game_window_button() {
    local name=$1 hover_plate=$2 glyph=$3
    drawn_small "$work/g_normal.png" 32 27 -fill none -stroke '#ecd2a8' -strokewidth 6 -draw "$glyph"
    drawn_small "$work/g_hover.png" 32 27 \
        -fill "$hover_plate" -stroke none -draw "roundrectangle 4,4 123,103 14,14" \
        -fill none -stroke '#ffffff' -strokewidth 6 -draw "$glyph"
    png32 "$work/g_normal.png" "game/$name-normal.png"
    png32 "$work/g_hover.png" "game/$name-hover.png"
}

make_game_window_buttons() {
    game_window_button close '#d8402c' "line 44,34 84,74 line 84,34 44,74"
    game_window_button restore '#a0382a' "rectangle 52,30 88,60 rectangle 40,46 76,76"
    game_window_button minimise '#a0382a' "line 42,70 86,70"
}

# A JPEG button of the right title-bar picture at (x, y): a symbol and its lettering on what
# lies under it there; the hover picture adds a lit plate and brighter ink.
game_text_button() {
    local name=$1 w=$2 x=$3 y=$4 text=$5 symbol=$6
    convert "$work/bar_right.png" -crop "${w}x20+$x+$y" +repage "$work/t_bg.png"
    local state ink plate
    for state in normal hover; do
        if [[ $state == normal ]]; then
            ink='#ecd2a8' plate=none
        else
            ink='#ffffff' plate='#c0503aa0'
        fi
        convert "$work/t_bg.png" -fill "$plate" -draw "roundrectangle 0,0 $((w - 1)),19 4,4" \
            -gravity West -font "$SYMBOLS" -pointsize 13 \
            -fill '#200404' -annotate +4+1 "$symbol" -fill "$ink" -annotate +3+0 "$symbol" \
            -font "$CJK" -pointsize 12 \
            -fill '#200404' -annotate +20+1 "$text" -fill "$ink" -annotate +19+0 "$text" \
            "$work/t_$state.png"
        jpeg "$work/t_$state.png" "game/$name-$state.jpg" '#5a0c0c'
    done
}

make_game_text_buttons() {
    game_text_button hide 76 213 22 '隐藏(F9)' '⇲'
    game_text_button refresh 81 131 22 '刷新(F5)' '↻'
    game_text_button change-server 56 70 22 '换服' '✈'
}

# The close-tip banner, 280 x 66: a dark gold-framed panel. Its lower half stays plain for the
# count-down line the window writes over it.
make_tip_banner() {
    plate "$work/banner.png" 280 66 '#331710' "$BROWN_DEEP" "$GOLD" 8
    convert "$work/banner.png" -fill none -stroke '#6a4a22' -strokewidth 1 \
        -draw "roundrectangle 3.5,3.5 275.5,61.5 6,6" \
        -stroke "$GOLD_DARK" -draw "line 40,38 240,38" \
        -font "$CJK_BOLD" -pointsize 16 -gravity North -stroke none \
        -fill '#140402' -annotate +1+12 '下次进入游戏，请点这里！' \
        -fill "$GOLD_LIGHT" -annotate +0+11 '下次进入游戏，请点这里！' "$work/banner2.png"
    png32 "$work/banner2.png" tip/banner.png
}

# An orange arrow on clear, from (tail) to the tip in the corner it points at. Coordinates in
# pixels of the picture.
tip_arrow() {
    local out=$1 w=$2 h=$3 tipx=$4 tipy=$5 tailx=$6 taily=$7
    local shape
    shape=$(awk -v tx="$tipx" -v ty="$tipy" -v bx="$tailx" -v by="$taily" 'BEGIN{
        dx = tx - bx; dy = ty - by; len = sqrt(dx*dx + dy*dy); ux = dx/len; uy = dy/len
        px = -uy; py = ux; head = 17; half = 12; shaft = 4.5
        hx = tx - ux*head; hy = ty - uy*head
        printf "polygon"
        printf " %.2f,%.2f", 4*(bx + px*shaft), 4*(by + py*shaft)
        printf " %.2f,%.2f", 4*(hx + px*shaft), 4*(hy + py*shaft)
        printf " %.2f,%.2f", 4*(hx + px*half), 4*(hy + py*half)
        printf " %.2f,%.2f", 4*tx, 4*ty
        printf " %.2f,%.2f", 4*(hx - px*half), 4*(hy - py*half)
        printf " %.2f,%.2f", 4*(hx - px*shaft), 4*(hy - py*shaft)
        printf " %.2f,%.2f", 4*(bx - px*shaft), 4*(by - py*shaft)
    }')
    drawn_small "$work/arrow.png" "$w" "$h" -fill '#ff8c1a' -stroke '#a84800' -strokewidth 6 \
        -draw "$shape"
    png32 "$work/arrow.png" "$out"
}

make_tip_arrows() {
    tip_arrow tip/arrow-up-left.png 62 43 3 3 58 39
    tip_arrow tip/arrow-up-right.png 45 59 42 3 5 55
    tip_arrow tip/arrow-down-right.png 67 43 63 39 5 5
    tip_arrow tip/arrow-down-left.png 49 57 3 53 45 5
}

# The close-tip close button, 35 x 34: dark red, an orange ring and cross; hover brighter.
make_tip_close() {
    local state inner outer ink
    local cross="line 50,48 90,88 line 90,48 50,88"
    for state in normal hover; do
        if [[ $state == normal ]]; then
            inner='#8a1410' outer='#3a0606' ink='#ff8c1a'
        else
            inner='#d8302a' outer='#6e0c0a' ink='#ffc070'
        fi
        convert -size 140x136 xc:none \
            \( -size 140x136 radial-gradient:"$inner"-"$outer" -alpha set \
            \( -size 140x136 xc:none -fill white -draw "circle 68,68 128,68" \) \
            -compose DstIn -composite \) -compose Over -composite \
            -fill none -stroke "$ink" -strokewidth 6 -draw "circle 68,68 125,68" \
            -strokewidth 11 -draw "stroke-linecap round $cross" \
            -filter Box -resize '35x34!' "$work/tc.png"
        png32 "$work/tc.png" "tip/close-$state.png"
    done
}

# The application icon, 128 x 128: the medallion of the launcher's banner.
make_app_icon() {
    local star="" i
    for i in $(seq 0 15); do
        local r=$((i % 2 == 0 ? 200 : 84))
        star+=" $(awk -v a="$i" -v r="$r" 'BEGIN{t=a*3.14159265/8 - 3.14159265/2;
            printf "%.1f,%.1f", 256+r*cos(t), 256+r*sin(t)}')"
    done
    convert -size 512x512 xc:none \
        -fill "$GOLD_DARK" -draw "circle 256,256 506,256" \
        -fill "$GOLD" -draw "circle 256,256 498,256" \
        -fill '#4a0c10' -draw "circle 256,256 478,256" \
        -fill none -stroke "$GOLD" -strokewidth 6 -draw "circle 256,256 462,256" \
        "$work/icon_base.png"
    convert -size 512x512 radial-gradient:"$GOLD_LIGHT"-'#8a5a20' -alpha set \
        \( -size 512x512 xc:none -fill white -draw "polygon$star" \) -compose DstIn -composite \
        "$work/icon_star.png"
    convert "$work/icon_base.png" "$work/icon_star.png" -compose Over -composite \
        -fill '#2a0608' -stroke "$GOLD" -strokewidth 6 -draw "circle 256,256 346,256" \
        -stroke none -fill "$GOLD_LIGHT" -font "$TITLE" -pointsize 128 -gravity center \
        -annotate +0+4 K -filter Lanczos -resize 128x128 "$work/icon.png"
    png32 "$work/icon.png" app/icon.png
}

# With --preview DIR: a contact sheet of the skins and a mock of the launcher with its buttons
# at their places over a blue desktop, to look at after a change.
preview() {
    local dir=$1
    mkdir -p "$dir"
    montage -background '#3a6ea5' -fill white -pointsize 10 -label '%t' \
        launcher/link-*.png launcher/close-*.png launcher/minimise-*.png launcher/clear-cache-*.jpg \
        game/logo.png game/*-normal.* game/*-hover.* tip/*.png app/icon.png \
        -tile 6x -geometry '290x70>+4+4' "$dir/contact-sheet.png"
    convert -size 1280x768 xc:'#3070c0' launcher/frame.png -composite \
        launcher/link-official-normal.png -geometry +516+234 -composite \
        launcher/link-topup-hover.png -geometry +673+234 -composite \
        launcher/link-service-pressed.png -geometry +825+234 -composite \
        launcher/link-forum-normal.png -geometry +969+234 -composite \
        launcher/close-normal.png -geometry +1148+165 -composite \
        launcher/minimise-normal.png -geometry +1120+167 -composite \
        launcher/notice.png -geometry +528+668 -composite \
        \( launcher/clear-cache-normal.jpg -resize '115x28!' -crop 83x26+0+2 +repage \) \
        -geometry +988+675 -composite \
        -font "$SYMBOLS" -pointsize 11 -fill '#808080' -annotate +1149+722 'v17.05.22.01' \
        "$dir/launcher-mock.png"
}

make_frame
make_notice
make_link_buttons
make_launcher_title_buttons
make_clear_cache
make_game_title_bar
make_game_logo
make_game_window_buttons
make_game_text_buttons
make_tip_banner
make_tip_arrows
make_tip_close
make_app_icon

if [[ -n $preview_dir ]]; then
    preview "$preview_dir"
fi
